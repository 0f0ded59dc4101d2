// Pieces of the two card screens, set-up and sign-in, which share their header, the master
// password field, the message box (which the credential forms show too) and the whole
// one-time-code step.
import type { ClipboardEvent, ReactNode } from "react";
import { Eye, EyeOff } from "lucide-react";
import { keepCodeDigits } from "./SetupScreenRules";
import type { CodeStepState } from "./useCardSteps";

export function CardHeader({ title, subtitle, children }: { title: string; subtitle: string; children?: ReactNode }) {
  return (
    <div className="login-header">
      <div className="login-brand">
        <img className="login-logo" src="/android-chrome-512x512.png" alt="Brindlex" />
      </div>
      <h1>{title}</h1>
      <p>{subtitle}</p>
      {children}
    </div>
  );
}

interface MasterPasswordFieldProps {
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  /** Plain text while true; the button switches it. */
  shown: boolean;
  onToggle: () => void;
  readOnly?: boolean;
}

/** The field `masterPassword` with its show/hide button inside the right end. */
export function MasterPasswordField({ placeholder, value, onChange, shown, onToggle, readOnly }: MasterPasswordFieldProps) {
  return (
    <div className="input-group">
      <label htmlFor="masterPassword">Contraseña Maestra</label>
      <div className="password-input">
        <input
          id="masterPassword"
          type={shown ? "text" : "password"}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          placeholder={placeholder}
          readOnly={readOnly}
          // First field of both card screens' first step: typing can start at once.
          autoFocus
          required
        />
        <button
          type="button"
          className="toggle-password"
          onClick={onToggle}
          // A state, not a name that changes: WebKit reports a pressed state to the accessibility
          // bus, and nothing when a name changes.
          aria-label="Mostrar contraseña"
          aria-pressed={shown}
        >
          {shown ? <EyeOff size={18} /> : <Eye size={18} />}
        </button>
      </div>
    </div>
  );
}

/**
 * The one message under a form, when there is one. It is an alert, so a screen reader says it as
 * soon as it appears. Each showing (see `useFormMessage`) is a new element: a message given again
 * after a new submission, or another one in its place, appears afresh and is said again.
 */
export function FormMessage({ message, showing, id }: { message: string; showing: number; id?: string }) {
  return message !== "" ? (
    <div key={showing} className="error-message" role="alert" id={id}>
      {message}
    </div>
  ) : null;
}

/** A form's submit button: its label, or the busy label and disabled while a command runs. */
export function SubmitButton({ label, busyLabel, busy }: { label: string; busyLabel: string; busy: boolean }) {
  return (
    <button type="submit" className="btn btn-primary" disabled={busy}>
      {busy ? busyLabel : label}
    </button>
  );
}

interface CodeStepFormProps {
  /** What comes above the code field. */
  children: ReactNode;
  label: string;
  submitLabel: string;
  /** The screen's steps, code, message and busy flag. */
  card: CodeStepState;
  /** The context operation that checks the code. */
  verify: (code: string) => Promise<unknown>;
}

const blockPaste = (event: ClipboardEvent<HTMLInputElement>) => event.preventDefault();

/**
 * The one-time-code step: the field keeps only digits, six at most, and takes no paste (the code
 * is read off the authenticator and typed).
 */
export function CodeStepForm({ children, label, submitLabel, card, verify }: CodeStepFormProps) {
  return (
    <form className="login-form" onSubmit={card.submitCode(verify)}>
      {children}

      <div className="input-group">
        <label htmlFor="otpCode">{label}</label>
        <input
          id="otpCode"
          type="text"
          className="otp-input"
          value={card.code}
          onChange={(e) => card.setCode(keepCodeDigits(e.target.value))}
          onPaste={blockPaste}
          placeholder="000000"
          maxLength={6}
          inputMode="numeric"
          autoComplete="one-time-code"
          autoFocus
          required
        />
      </div>

      <FormMessage message={card.message} showing={card.showing} />

      <SubmitButton label={submitLabel} busyLabel="Verificando..." busy={card.busy} />
      <button type="button" className="btn btn-secondary" onClick={card.back}>
        Volver
      </button>
    </form>
  );
}
