// Command invocation and host events. Loaded on demand by the page bridge.
import { hostGlobal, type HostEvent } from './host-global';

/** Calls a host command; rejects with the host's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await hostGlobal().invoke(command, args)) as T;
}

/** Subscribes to a host event; the returned function unsubscribes. */
export async function listen<T>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void> {
  return hostGlobal().listen(event, handler as (event: HostEvent<unknown>) => void);
}
