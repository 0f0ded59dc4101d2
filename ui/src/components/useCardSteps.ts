import { useState } from "react";
import type { FormEvent } from "react";
import { useFormMessage } from "./useFormMessage";

/**
 * The state both card screens share: two steps, the code of the second, the one message under
 * the form and the busy flag, with the submission pattern they have in common.
 */
export function useCardSteps<Step extends string>(first: Step) {
  const [step, setStep] = useState<Step>(first);
  const [code, setCode] = useState("");
  const { message, showing, setMessage } = useFormMessage();
  const [busy, setBusy] = useState(false);

  /** Starts a submission: the page handles it, and the last message goes. */
  const begin = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setMessage("");
  };

  /**
   * Runs one command with the screen busy. Any failure shows the screen's own text, never the
   * command's; `done` takes the result before the screen stops being busy.
   */
  const run = async <T>(command: () => Promise<T>, failure: string, done?: (result: T) => void) => {
    setBusy(true);
    try {
      const result = await command();
      done?.(result);
    } catch {
      setMessage(failure);
    } finally {
      setBusy(false);
    }
  };

  /** The code step's submission: exactly six digits, then the check. */
  const submitCode = (verify: (code: string) => Promise<unknown>) =>
    async (event: FormEvent<HTMLFormElement>) => {
      begin(event);
      if (code.length !== 6) {
        setMessage("El código OTP debe tener 6 dígitos");
        return;
      }
      // On success the context changes the screen; nothing else happens here.
      await run(() => verify(code), "Código OTP inválido");
    };

  /** "Volver": the first step again, without the code or the message. */
  const back = () => {
    setStep(first);
    setCode("");
    setMessage("");
  };

  return { step, setStep, code, setCode, message, showing, setMessage, busy, begin, run, submitCode, back };
}

/** What the code step uses of the screen's state: everything but the step itself. */
export type CodeStepState = Pick<
  ReturnType<typeof useCardSteps>,
  "code" | "setCode" | "message" | "showing" | "busy" | "submitCode" | "back"
>;
