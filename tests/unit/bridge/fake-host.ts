// A stand-in for the object the host injects into every page: it records each operation and
// answers through a handler per operation (an operation without a handler answers null).
export type HostHandler = (args: Record<string, unknown>) => unknown;

export interface HostCall {
  op: string;
  args: Record<string, unknown>;
}

export interface FakeHost {
  calls: HostCall[];
  handlers: Record<string, HostHandler>;
  /** The calls of one operation, in order. */
  callsOf(op: string): Record<string, unknown>[];
}

export function installFakeHost(handlers: Record<string, HostHandler> = {}): FakeHost {
  const host: FakeHost = {
    calls: [],
    handlers,
    callsOf: (op) => host.calls.filter((call) => call.op === op).map((call) => call.args),
  };
  (globalThis as Record<string, unknown>).__vantrellHost = {
    async invoke(op: string, args: Record<string, unknown> = {}) {
      host.calls.push({ op, args });
      const handler = host.handlers[op];
      return handler ? handler(args) : null;
    },
    listen: () => () => {},
    emit: () => {},
  };
  return host;
}

export function removeFakeHost(): void {
  delete (globalThis as Record<string, unknown>).__vantrellHost;
}

/** Lets pending promise chains (dynamic imports included) run. */
export async function settle(rounds = 5): Promise<void> {
  for (let round = 0; round < rounds; round++) await new Promise((resolve) => setTimeout(resolve, 0));
}
