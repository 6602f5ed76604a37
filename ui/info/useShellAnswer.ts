// One question to the shell when a page opens: undefined until it answers,
// then its answer, or `failed` when the call is refused or there is no shell.
import { useEffect, useState } from "react";
import { invoke } from "../bridge";

export function useShellAnswer<T>(command: string, failed: T): T | undefined {
  const [answer, setAnswer] = useState<T | undefined>(undefined);
  useEffect(() => {
    let live = true;
    invoke<T>(command).then(
      (value) => live && setAnswer(value),
      () => live && setAnswer(failed),
    );
    return () => {
      live = false;
    };
    // Asked once per opening: the answers are fixed for the run.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [command]);
  return answer;
}
