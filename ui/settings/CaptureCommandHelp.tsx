// The way to quick capture on a desktop that won't let apps set a global
// shortcut: a key binding of the desktop's own that runs `tickwell capture`.
import { useState } from "react";
import { Check, Copy } from "lucide-react";
import { CAPTURE_COMMAND } from "./shortcutStatus";

/** Puts text on the clipboard; the older editing command serves where the Clipboard API is missing. */
async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall through to the editing command
  }
  const field = document.createElement("textarea");
  field.value = text;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.opacity = "0";
  document.body.appendChild(field);
  field.select();
  try {
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    field.remove();
  }
}

export function CaptureCommandHelp() {
  const [copied, setCopied] = useState<boolean | null>(null);
  return (
    <div className="capture-help">
      <p>
        This desktop doesn't let apps set a global shortcut. To get one anyway, add a shortcut in your desktop's
        keyboard settings that runs this command:
      </p>
      <div className="settings-row">
        <code className="capture-command">{CAPTURE_COMMAND}</code>
        <button type="button" className="secondary" onClick={() => void copyText(CAPTURE_COMMAND).then(setCopied)}>
          {copied ? <Check size={14} /> : <Copy size={14} />} {copied ? "Copied" : "Copy"}
        </button>
      </div>
      {copied === false && <p className="settings-note">Select the command and copy it with Ctrl+C.</p>}
    </div>
  );
}
