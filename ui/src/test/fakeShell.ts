// A stand-in for the desktop shell's half of the command channel, for tests of the page's own
// logic: it takes the request the page posts, answers through the page's one-shot "_<id>"
// functions exactly as a reply script does, and records everything it was sent.

export type RouteResult = unknown;
/** Returns the success value, or throws / rejects with the error text. */
export type Route = (args: Record<string, unknown>) => RouteResult | Promise<RouteResult>;

export interface PostedRequest {
  cmd: string;
  callback: number;
  error: number;
  /** Every key of the posted object other than cmd, callback and error. */
  args: Record<string, unknown>;
  /** The posted object as the native side reads it (after the JSON round trip). */
  raw: Record<string, unknown>;
  /** The key order of the posted object. */
  keys: string[];
}

export interface FakeShell {
  requests: PostedRequest[];
  /** The names of the commands posted so far, in order. */
  commands(): string[];
  /** Requests whose reply found no page function (the reply script's console warning). */
  missingFunctions: number[];
  route(cmd: string, route: Route | RouteResult): void;
  uninstall(): void;
}

type Globals = Record<string, unknown>;

export class Deferred<T = unknown> {
  promise: Promise<T>;
  resolve!: (value: T) => void;
  reject!: (reason: unknown) => void;
  constructor() {
    this.promise = new Promise<T>((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
  }
}

/** A route that fails with the given text, as a refused command does. */
export function refuse(text: string): Route {
  return () => {
    throw text;
  };
}

export interface FakeShellOptions {
  /** Sees each reply value as the page receives it (to watch, without holding, what the page keeps). */
  onReply?: (cmd: string, value: unknown) => void;
}

export function installFakeShell(
  routes: Record<string, Route | RouteResult> = {},
  options: FakeShellOptions = {},
): FakeShell {
  const table = new Map<string, Route>();
  const setRoute = (cmd: string, route: Route | RouteResult) => {
    table.set(cmd, typeof route === "function" ? (route as Route) : () => route);
  };
  for (const [cmd, route] of Object.entries(routes)) setRoute(cmd, route);

  const shell: FakeShell = {
    requests: [],
    commands: () => shell.requests.map((r) => r.cmd),
    missingFunctions: [],
    route: setRoute,
    uninstall: () => {
      delete (window as unknown as Globals).__APP_IPC__;
    },
  };

  const call = (id: number, value: unknown, cmd = "") => {
    const fn = (window as unknown as Globals)[`_${id}`];
    if (typeof fn === "function") {
      // The reply script hands over a JSON value, never a shared object.
      const reply: unknown = value === undefined ? null : JSON.parse(JSON.stringify(value));
      options.onReply?.(cmd, reply);
      (fn as (v: unknown) => void)(reply);
    } else {
      shell.missingFunctions.push(id);
    }
  };

  const ipc = (request: Record<string, unknown>) => {
    const text = JSON.stringify(request);
    const raw = JSON.parse(text) as Record<string, unknown>;
    const { cmd, callback, error, ...args } = raw;
    const posted: PostedRequest = {
      cmd: cmd as string,
      callback: callback as number,
      error: error as number,
      args,
      raw,
      keys: Object.keys(raw),
    };
    shell.requests.push(posted);
    const route = table.get(posted.cmd);
    // Replies arrive later, as a script the shell runs in the page.
    setTimeout(async () => {
      if (route === undefined) {
        call(posted.error, `command ${posted.cmd} not found`);
        return;
      }
      try {
        call(posted.callback, await route(args), posted.cmd);
      } catch (e) {
        call(posted.error, e instanceof Error ? e.message : String(e));
      }
    }, 0);
  };

  Object.defineProperty(window, "__APP_IPC__", {
    value: ipc,
    writable: false,
    enumerable: false,
    configurable: true,
  });
  return shell;
}
