import { useState } from "react";
import type { FormEvent } from "react";
import { Lock } from "lucide-react";
import { useApp } from "../context/AppContext";
import { CardHeader, CodeStepForm, FormMessage, MasterPasswordField, SubmitButton } from "./CardScreen";
import { firstFailedRule } from "./SetupScreenRules";
import { useCardSteps } from "./useCardSteps";

type Step = "password" | "otp";

export function LoginScreen() {
  const { login, verifyLoginOTP } = useApp();
  const card = useCardSteps<Step>("password");
  const [password, setPassword] = useState("");
  const [passwordShown, setPasswordShown] = useState(false);

  const submitPassword = async (event: FormEvent<HTMLFormElement>) => {
    card.begin(event);
    if (firstFailedRule(password) !== null) {
      card.setMessage(
        "La contraseña debe tener al menos 12 caracteres, mayúsculas, minúsculas, números y símbolos",
      );
      return;
    }
    // Every failure reads the same and keeps the password in the field.
    await card.run(() => login(password), "Contraseña incorrecta", () => {
      setPassword("");
      card.setStep("otp");
    });
  };

  return (
    <div className="login-container">
      <div className="login-card">
        <CardHeader title="Brindlex" subtitle="Gestor de Contraseñas Seguro">
          <span className="secure-badge">
            <Lock size={12} /> Asegurado
          </span>
        </CardHeader>

        {card.step === "password" ? (
          <form className="login-form" onSubmit={submitPassword}>
            <MasterPasswordField
              placeholder="Ingresa tu contraseña maestra"
              value={password}
              onChange={setPassword}
              shown={passwordShown}
              onToggle={() => setPasswordShown((shown) => !shown)}
            />

            <FormMessage message={card.message} showing={card.showing} />

            <SubmitButton label="Ingresar" busyLabel="Verificando..." busy={card.busy} />
          </form>
        ) : (
          <CodeStepForm
            label="Código OTP"
            submitLabel="Verificar OTP"
            card={card}
            // Success opens the workspace; the root view then replaces this screen.
            verify={verifyLoginOTP}
          >
            <p className="otp-step">Ingresa el código de 6 dígitos de tu aplicación de autenticación</p>
          </CodeStepForm>
        )}
      </div>
    </div>
  );
}
