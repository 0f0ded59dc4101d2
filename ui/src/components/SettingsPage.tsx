import { useEffect, useId, useRef } from "react";
import { ArrowLeft, Lock, Monitor, Moon, Shield, Sun, type LucideIcon } from "lucide-react";
import { useApp } from "../context/AppContext";

export interface SettingsPageProps {
  onBack: () => void;
  theme: string;
  setTheme: (value: string) => void;
}

interface ThemeChoice {
  value: string;
  label: string;
  description: string;
  icon: LucideIcon;
}

const THEME_CHOICES: readonly ThemeChoice[] = [
  { value: "light", label: "Claro", description: "Tema claro para uso diurno", icon: Sun },
  { value: "dark", label: "Oscuro", description: "Tema oscuro para uso nocturno", icon: Moon },
  {
    value: "system",
    label: "Sistema",
    description: "Usar configuración del sistema",
    icon: Monitor,
  },
];

const APP_VERSION = "0.1.0";

export function SettingsPage({ onBack, theme, setTheme }: SettingsPageProps) {
  const { logout } = useApp();
  const ids = useId();
  const pageRef = useRef<HTMLDivElement>(null);

  // The button that opened the page is gone: the page takes the focus, and the keys scroll it.
  useEffect(() => {
    pageRef.current?.focus();
  }, []);

  // Signing out asks nothing; a refusal leaves the user signed in and the page as it is.
  const handleLogout = () => {
    logout().catch(() => undefined);
  };

  return (
    <div className="settings-page" ref={pageRef} role="region" aria-labelledby={`${ids}-title`} tabIndex={-1}>
      <div className="settings-header">
        <button type="button" className="icon-button" aria-label="Volver" onClick={() => onBack()}>
          <ArrowLeft size={20} />
        </button>
        <h1 id={`${ids}-title`}>Configuración</h1>
      </div>

      <section className="settings-section">
        <h2 className="settings-section-title">Apariencia</h2>
        <p className="settings-section-desc">Personaliza la apariencia de Brindlex</p>
        <div className="theme-options">
          {THEME_CHOICES.map(({ value, label, description, icon: Icon }) => {
            const active = theme === value;
            return (
              <button
                key={value}
                type="button"
                className={active ? "theme-option active" : "theme-option"}
                aria-pressed={active}
                // Named by its label and described by its line; the mark repeats the pressed state.
                aria-label={label}
                aria-describedby={`${ids}-${value}`}
                onClick={() => setTheme(value)}
              >
                <span className="theme-option-icon">
                  <Icon size={20} />
                </span>
                <span className="theme-option-info">
                  <span className="theme-option-label">{label}</span>
                  <span className="theme-option-desc" id={`${ids}-${value}`}>
                    {description}
                  </span>
                </span>
                {active && (
                  <span className="theme-option-check" aria-hidden="true">
                    {"\u2713"}
                  </span>
                )}
              </button>
            );
          })}
        </div>
      </section>

      <section className="settings-section">
        <h2 className="settings-section-title">Seguridad</h2>
        <p className="settings-section-desc">Gestiona la seguridad de tu bóveda</p>
        <div style={{ display: "grid", gap: "8px" }}>
          <div className="settings-item">
            <div className="settings-item-icon">
              <Lock size={18} />
            </div>
            <div className="settings-item-info">
              <span className="settings-item-label">Cerrar sesión</span>
              <span className="settings-item-desc">
                Bloquea la bóveda y requiere contraseña para acceder
              </span>
            </div>
            <button type="button" className="btn btn-secondary btn-sm" onClick={handleLogout}>
              Cerrar
            </button>
          </div>
          <div className="settings-item">
            <div className="settings-item-icon">
              <Shield size={18} />
            </div>
            <div className="settings-item-info">
              <span className="settings-item-label">Cifrado de extremo a extremo</span>
              <span className="settings-item-desc">
                Tus datos están protegidos con ChaCha20-Poly1305
              </span>
            </div>
            <span className="settings-badge">Activo</span>
          </div>
        </div>
      </section>

      <section className="settings-section">
        <h2 className="settings-section-title">Acerca de</h2>
        <div className="settings-about">
          <p>
            <strong>Brindlex</strong>
            {` v${APP_VERSION}`}
          </p>
          <p>Gestor de contraseñas seguro con cifrado de extremo a extremo</p>
        </div>
      </section>
    </div>
  );
}
