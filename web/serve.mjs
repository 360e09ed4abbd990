// Serves the browser build on 127.0.0.1 with the headers that make the page cross-origin
// isolated (the game's threads share memory only there). The tests start it too.
//   node web/serve.mjs FOLDER [PORT]     (PORT 0 picks a free one)
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const folder = resolve(process.argv[2] ?? "build/web");
const port = Number(process.argv[3] ?? 8080);
const host = process.env.FURROW_WEB_HOST ?? "127.0.0.1";
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
};

const server = createServer(async (request, response) => {
  const headers = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    "Cache-Control": "no-cache",
  };
  const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
  // Only files inside the folder, never a ../ walk out of it.
  const file = normalize(join(folder, path === "/" ? "index.html" : path));
  if (file !== folder && !file.startsWith(folder + sep)) {
    response.writeHead(403, headers).end();
    return;
  }
  try {
    if (!(await stat(file)).isFile()) throw new Error("not a file");
    const body = await readFile(file);
    headers["Content-Type"] = types[extname(file)] ?? "application/octet-stream";
    response.writeHead(200, headers).end(body);
  } catch {
    response.writeHead(404, headers).end("not found");
  }
});

server.listen(port, host, () => {
  const { port: bound } = server.address();
  console.log(`Furrow is served at http://${host}:${bound}/ (Ctrl+C ends it)`);
});
