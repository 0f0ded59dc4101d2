import { useId, useState } from "react";
import type { FormEvent } from "react";
import { QRCodeSVG } from "qrcode.react";
import { useApp } from "../context/AppContext";
import { CardHeader, CodeStepForm, FormMessage, MasterPasswordField, SubmitButton } from "./CardScreen";
import { PASSWORD_RULES, firstFailedRule, secretFromKeyUri } from "./SetupScreenRules";
import { useCardSteps } from "./useCardSteps";

type Step = "setup" | "verify";

export function SetupScreen() {
  const { initializeVault, verifyOTPSetup } = useApp();
  const card = useCardSteps<Step>("setup");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [passwordShown, setPasswordShown] = useState(false);
  const [keyUri, setKeyUri] = useState("");
  const qrCaption = useId();
  const [keyShown, setKeyShown] = useState(false);
  const secretId = useId();

  // Once the vault exists the password is fixed: the fields only show it.
  const created = keyUri !== "";

  const submitSetup = async (event: FormEvent<HTMLFormElement>) => {
    card.begin(event);
    if (created) {
      card.setStep("verify");
      return;
    }
    const failed = firstFailedRule(password);
    if (failed !== null) {
      card.setMessage(failed);
      return;
    }
    if (password !== confirmation) {
      card.setMessage("Las contraseñas no coinciden");
      return;
    }
    await card.run(() => initializeVault(password), "Error al inicializar la bóveda", (uri) => {
      setKeyUri(uri);
      card.setStep("verify");
    });
  };

  return (
    <div className="login-container">
      <div className="login-card setup-card">
        <CardHeader title="Configuración Inicial" subtitle="Crea tu contraseña maestra para comenzar" />

        {card.step === "setup" ? (
          <form className="login-form" onSubmit={submitSetup}>
            <MasterPasswordField
              placeholder="Crea una contraseña fuerte"
              value={password}
              onChange={setPassword}
              shown={passwordShown}
              onToggle={() => setPasswordShown((shown) => !shown)}
              readOnly={created}
            />

            <div className="input-group">
              <label htmlFor="confirmPassword">Confirmar Contraseña</label>
              <input
                id="confirmPassword"
                type={passwordShown ? "text" : "password"}
                value={confirmation}
                onChange={(e) => setConfirmation(e.target.value)}
                placeholder="Repite tu contraseña"
                readOnly={created}
                required
              />
            </div>

            <div className="password-requirements">
              <p>La contraseña debe contener:</p>
              <ul>
                {PASSWORD_RULES.map((rule) => (
                  <li key={rule.label} className={rule.test(password) ? "valid" : undefined}>
                    {rule.label}
                  </li>
                ))}
              </ul>
            </div>

            <FormMessage message={card.message} showing={card.showing} />

            <SubmitButton label="Crear Bóveda" busyLabel="Creando bóveda..." busy={card.busy} />
          </form>
        ) : (
          <CodeStepForm
            label="Código de Verificación"
            submitLabel="Verificar y Completar"
            card={card}
            // A true answer ends the first run; the root view then replaces this screen.
            verify={verifyOTPSetup}
          >
            <div className="qr-section">
              <p id={qrCaption}>Escanea este código con Google Authenticator:</p>
              <div className="qr-code">
                <QRCodeSVG
                  value={keyUri}
                  size={200}
                  level="L"
                  fgColor="#000000"
                  bgColor="#FFFFFF"
                  marginSize={0}
                  // A picture: the line above says what it is for.
                  aria-labelledby={qrCaption}
                  style={{ width: "100%", height: "auto" }}
                />
              </div>
              {/* A button that says whether it is open, for the user who cannot scan the code:
                  WebKit gives a summary element no role and no collapsed state. */}
              <div className="otp-secret-details">
                <button
                  type="button"
                  aria-expanded={keyShown}
                  aria-controls={secretId}
                  onClick={() => setKeyShown((shown) => !shown)}
                >
                  Ingresar clave manualmente
                </button>
                <code className="otp-secret" id={secretId} hidden={!keyShown}>
                  {secretFromKeyUri(keyUri)}
                </code>
              </div>
            </div>
          </CodeStepForm>
        )}
      </div>
    </div>
  );
}
