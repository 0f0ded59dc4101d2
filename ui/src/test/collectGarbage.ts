// A full garbage collection on demand, for tests that prove the page lets go of something. Node's
// modules are named through a variable: the page's type checking knows no Node types.
const v8Module: string = "node:v8";
const vmModule: string = "node:vm";

export async function loadCollector(): Promise<() => void> {
  const v8 = (await import(/* @vite-ignore */ v8Module)) as { setFlagsFromString(flags: string): void };
  const vm = (await import(/* @vite-ignore */ vmModule)) as { runInNewContext(code: string): unknown };
  v8.setFlagsFromString("--expose-gc");
  return vm.runInNewContext("gc") as () => void;
}

const nextTask = () => new Promise((done) => setTimeout(done, 0));

/**
 * Counts the watched objects that a collection has taken. A finalization registry, not WeakRef:
 * reading a WeakRef keeps its target alive until the job ends.
 */
export class Watch {
  watched = 0;
  collected = 0;
  private registry = new FinalizationRegistry<null>(() => {
    this.collected += 1;
  });

  constructor(private collect: () => void) {}

  add(target: object) {
    this.watched += 1;
    this.registry.register(target, null);
  }

  /** Objects still reachable after a full collection. */
  async survivors(): Promise<number> {
    await nextTask();
    this.collect();
    // Finalization callbacks run as tasks of their own.
    await nextTask();
    await nextTask();
    return this.watched - this.collected;
  }
}
