// Today's local date, which moves on by itself at midnight while the page
// stays open.
import { useEffect, useState } from "react";
import { localDate } from "../model/values";

export function useToday(): string {
  const [today, setToday] = useState(() => localDate(0));
  useEffect(() => {
    const timer = setInterval(() => setToday(localDate(0)), 30_000);
    return () => clearInterval(timer);
  }, []);
  return today;
}
