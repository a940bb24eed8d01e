// What every browser test needs: one of our test servers on a free port, a headless
// Chromium, both stopped after the file's tests, and a collector of the page's errors.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// Starts the server binary named by the environment variable `binaryVariable` before the
// tests and Chromium with it; the returned object's `port` and `browser` are set by then.
export function useServerAndBrowser(binaryVariable) {
  const context = { port: 0, browser: null, server: null };
  before(async () => {
    const binary = process.env[binaryVariable];
    assert.ok(binary, `${binaryVariable} names the test server binary`);
    const server = spawn(binary, ["--port", "0", "--web", path.join(root, "web"),
                                  "--orv", path.join(root, "web/orv")],
                         { stdio: ["ignore", "pipe", "inherit"] });
    context.server = server;
    let out = "";
    server.stdout.setEncoding("utf8");
    context.port = await new Promise((resolve, reject) => {
      server.on("exit", (code) => reject(new Error(`${path.basename(binary)} exited with ${code}`)));
      server.stdout.on("data", (chunk) => {
        out += chunk;
        const m = out.match(/LISTENING (\d+)/);
        if (m) resolve(Number(m[1]));
      });
    });
    context.browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
    });
  });
  after(async () => {
    if (context.browser) await context.browser.close();
    const server = context.server;
    if (server && server.exitCode === null) {
      server.kill("SIGTERM");
      await once(server, "exit");
    }
  });
  return context;
}

// Console errors, page errors, failed requests and HTTP errors of `page`, as they come.
export function watchErrors(page) {
  const errors = [];
  page.on("console", (msg) => { if (msg.type() === "error") errors.push(msg.text()); });
  page.on("pageerror", (err) => errors.push(String(err)));
  page.on("requestfailed", (req) => errors.push(`request failed: ${req.url()}`));
  page.on("response", (res) => {
    if (res.status() >= 400) errors.push(`HTTP ${res.status()}: ${res.url()}`);
  });
  return errors;
}
