export function LoadingScreen() {
  return (
    <div className="loading-screen">
      <div className="loading-spinner" />
      {/* A status: a screen reader says what the window is waiting for. */}
      <p role="status">Cargando Brindlex...</p>
    </div>
  );
}
