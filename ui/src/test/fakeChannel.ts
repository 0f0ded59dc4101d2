// A stand-in for the desktop shell's half of the command channel, so the real command wrappers and
// the real application context run in jsdom: it takes the request the page posts, answers through
// the page's one-shot "_<id>" functions exactly as the shell's reply script does, and records
// everything it was sent. Only the far end of the channel is faked.

export interface SentCommand {
  cmd: string;
  /** Every key of the posted object other than cmd, callback and error. */
  args: Record<string, unknown>;
}

/** Answers one command: a value (or a promise of one) is the result, a throw is the error text. */
export type CommandHandler = (args: Record<string, unknown>) => unknown;

/** A handler, or any other value as the result of every call. */
export type Answer = CommandHandler | string | number | boolean | null | undefined | object;
export type Answers = Record<string, Answer>;

export interface FakeChannelOptions {
  /**
   * When the replies arrive. "microtask" (the default) keeps the channel answering while a test
   * fakes the timers; "task" is the shell's own timing, a script it runs in the page later.
   */
  replies?: "microtask" | "task";
  /** Answers the start sequence as signed out with a vault, where the test does not (default true). */
  answerStart?: boolean;
  /** Sees each result as the page receives it (to watch, without holding, what the page keeps). */
  onReply?: (cmd: string, value: unknown) => void;
}

/** As the desktop shell answers: later, as a task, and only the commands the test answers. */
export const SHELL_REPLIES: FakeChannelOptions = { replies: "task", answerStart: false };

export interface FakeChannel {
  sent: SentCommand[];
  /** The posted objects as the native side reads them (after the JSON round trip, keys in order). */
  posted: Record<string, unknown>[];
  /** Commands sent with this name, in order. */
  calls(cmd: string): SentCommand[];
  /** The names of the commands sent so far, in order. */
  commands(): string[];
  /** Ids whose reply found no page function (the reply script's console warning). */
  missingFunctions: number[];
  /** Replaces the answer for one command. */
  on(cmd: string, answer: Answer): void;
  uninstall(): void;
}

type PageGlobals = Record<string, unknown>;

/** Answers the start sequence of the application context: signed out, with a vault. */
const START_ANSWERS: Answers = {
  cmd_get_session_status: false,
  cmd_has_vault: true,
};

/** An answer that fails with the given text, as a refused command does. */
export function refuse(text: string): CommandHandler {
  return () => {
    throw text;
  };
}

export function installFakeChannel(answers: Answers = {}, options: FakeChannelOptions = {}): FakeChannel {
  const { replies = "microtask", answerStart = true, onReply } = options;
  const table = new Map<string, CommandHandler>();
  const on = (cmd: string, answer: Answer) => {
    table.set(cmd, typeof answer === "function" ? (answer as CommandHandler) : () => answer);
  };
  for (const [cmd, answer] of Object.entries({ ...(answerStart ? START_ANSWERS : {}), ...answers })) on(cmd, answer);

  const page = window as unknown as PageGlobals;
  const channel: FakeChannel = {
    sent: [],
    posted: [],
    calls: (cmd) => channel.sent.filter((entry) => entry.cmd === cmd),
    commands: () => channel.sent.map((entry) => entry.cmd),
    missingFunctions: [],
    on,
    uninstall: () => {
      delete page.__APP_IPC__;
    },
  };

  const reply = (id: number, value: unknown, cmd?: string) => {
    const fn = page[`_${id}`];
    if (typeof fn !== "function") {
      channel.missingFunctions.push(id);
      return;
    }
    // The reply script hands over a JSON value, never a shared object.
    const received: unknown = value === undefined ? null : JSON.parse(JSON.stringify(value));
    if (cmd !== undefined) onReply?.(cmd, received);
    (fn as (v: unknown) => void)(received);
  };

  const ipc = (request: Record<string, unknown>) => {
    const posted = JSON.parse(JSON.stringify(request)) as Record<string, unknown>;
    channel.posted.push(posted);
    const { cmd, callback, error, ...args } = posted;
    const name = String(cmd);
    channel.sent.push({ cmd: name, args });
    const handler = table.get(name);
    const settle = () =>
      Promise.resolve()
        .then(() => {
          if (!handler) throw `command ${name} not found`;
          return handler(args);
        })
        .then(
          (value) => reply(callback as number, value, name),
          (reason: unknown) => reply(error as number, reason instanceof Error ? reason.message : String(reason)),
        );
    // Replies arrive later, never within the post.
    if (replies === "task") setTimeout(() => void settle(), 0);
    else void settle();
  };

  Object.defineProperty(window, "__APP_IPC__", {
    value: ipc,
    writable: false,
    enumerable: false,
    configurable: true,
  });
  return channel;
}

/** A promise whose settlement the test controls, for commands that must stay pending. */
export interface Deferred<T = unknown> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
