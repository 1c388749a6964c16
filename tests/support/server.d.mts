export interface SeenRequest {
  method?: string;
  path: string;
  search: string;
  headers: Record<string, string | string[] | undefined>;
  at: number;
}
export interface TestServer {
  port: number;
  url: string;
  requests: SeenRequest[];
  close(): Promise<void>;
}
export interface ServerOptions {
  port?: number;
  filesDir?: string;
  channelsDir?: string;
  dataDir?: string;
  extraRoutes?: Array<[RegExp, (...args: any[]) => unknown]>;
}
export const projectRoot: string;
export const fixturesDir: string;
export function startServer(options?: ServerOptions): Promise<TestServer>;
