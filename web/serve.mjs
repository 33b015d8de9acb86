// Serves a built page's folder on 127.0.0.1, with the page's policy of its
// own origin only as a header too, and prints the URL to open.
//
//   node serve.mjs FOLDER [PORT]    PORT 0 or none: any free port
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const policy = [
  "default-src 'self'",
  "script-src 'self' 'wasm-unsafe-eval'",
  "style-src 'self' 'unsafe-inline'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
  "frame-ancestors 'none'",
].join("; ");
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
};

const [folder, port = "0"] = process.argv.slice(2);
if (!folder) {
  console.error("usage: node serve.mjs FOLDER [PORT]");
  process.exit(2);
}
const root = normalize(folder + sep);

// The file a request names inside the folder, or null.
function file_of(request) {
  try {
    const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    return file.startsWith(root) ? file : null;
  } catch {
    return null;  // a name that does not decode
  }
}

const server = createServer(async (request, response) => {
  const file = file_of(request);
  const type = file && types[extname(file)];
  // Only the page's own kinds of file, and only inside its folder.
  if ((request.method !== "GET" && request.method !== "HEAD") || !type) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, {
      "Content-Type": type,
      "Content-Length": body.length,
      "Content-Security-Policy": policy,
      "X-Content-Type-Options": "nosniff",
      "Cache-Control": "no-cache",
    });
    response.end(request.method === "HEAD" ? undefined : body);
  } catch {
    response.writeHead(404).end();
  }
});
server.listen(Number(port), "127.0.0.1", () => {
  console.log(`serving ${folder} at http://127.0.0.1:${server.address().port}/`);
});
