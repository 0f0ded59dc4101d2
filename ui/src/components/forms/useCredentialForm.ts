import { useRef, useState, type FormEvent } from "react";
import {
  SERVICE_REQUIRED_MESSAGE,
  buildCredentialRequest,
  isServiceBlank,
  type CredentialFieldName,
  type CredentialFormFields,
} from "../../lib/credentialRequest";
import type { CreateCredentialRequest } from "../../api";
import { useFormMessage } from "../useFormMessage";

export interface CredentialFormState {
  fields: CredentialFormFields;
  setFields: (fields: CredentialFormFields) => void;
  setField: (name: CredentialFieldName, value: string) => void;
  errorText: string;
  /** Counts the showings of `errorText`, for its message component. */
  errorShowing: number;
  /** One flag for every command the form sends: while one runs, all busy texts show. */
  busy: boolean;
  /**
   * Runs one command of the form with `busy` set; a failure shows `failureText` and keeps the
   * input. A second run while one is going is dropped.
   */
  run: (task: () => Promise<void>, failureText: string) => Promise<void>;
  /**
   * The form's submit handler. The browser's own checks have passed by then; the message is
   * emptied, a service of blanks only is refused, and otherwise the fields go to `send`.
   */
  submitWith: (
    send: (request: CreateCredentialRequest) => Promise<void>,
    failureText: string,
  ) => (event: FormEvent<HTMLFormElement>) => void;
}

/** Field values, message and busy state of one credential form. */
export function useCredentialForm(initial: () => CredentialFormFields): CredentialFormState {
  const [fields, setFields] = useState<CredentialFormFields>(initial);
  const { message: errorText, showing: errorShowing, setMessage: setErrorText } = useFormMessage();
  const [busy, setBusy] = useState(false);
  // Guards against a second send before the first one's state update has rendered.
  const running = useRef(false);

  const setField = (name: CredentialFieldName, value: string) =>
    setFields((current) => ({ ...current, [name]: value }));

  const run = async (task: () => Promise<void>, failureText: string) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await task();
    } catch {
      setErrorText(failureText);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const submitWith =
    (send: (request: CreateCredentialRequest) => Promise<void>, failureText: string) =>
    (event: FormEvent<HTMLFormElement>) => {
      event.preventDefault();
      if (running.current) return;
      setErrorText("");
      if (isServiceBlank(fields.service)) {
        setErrorText(SERVICE_REQUIRED_MESSAGE);
        return;
      }
      void run(() => send(buildCredentialRequest(fields)), failureText);
    };

  return { fields, setFields, setField, errorText, errorShowing, busy, run, submitWith };
}
