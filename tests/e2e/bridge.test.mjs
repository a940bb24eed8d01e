// Browser test of the Ext JS bridge: Chromium loads the start page of the test session from
// our server with Ext JS 6.2, clicks the declared button, and the server-side handler's
// reply retitles the window. The page must log no error.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const serverBinary = process.env.EXT_TEST_SERVER;
// The value the button sends back; the test session declares the same text.
const clickValue = "a&b=c%d+e\"f/*g*/ \u00e4\u20ac";

let server;
let port;
let browser;

before(async () => {
  assert.ok(serverBinary, "EXT_TEST_SERVER names the test server binary");
  server = spawn(serverBinary, ["--port", "0", "--web", path.join(root, "web"),
                                "--orv", path.join(root, "web/orv")],
                 { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  server.stdout.setEncoding("utf8");
  port = await new Promise((resolve, reject) => {
    server.on("exit", (code) => reject(new Error(`test server exited with ${code}`)));
    server.stdout.on("data", (chunk) => {
      out += chunk;
      const m = out.match(/LISTENING (\d+)/);
      if (m) resolve(Number(m[1]));
    });
  });
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.exitCode === null) {
    server.kill("SIGTERM");
    await once(server, "exit");
  }
});

test("a click runs the server-side handler, whose reply retitles the window", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (msg) => { if (msg.type() === "error") errors.push(msg.text()); });
  page.on("pageerror", (err) => errors.push(String(err)));
  page.on("requestfailed", (req) => errors.push(`request failed: ${req.url()}`));
  page.on("response", (res) => {
    if (res.status() >= 400) errors.push(`HTTP ${res.status()}: ${res.url()}`);
  });

  await page.goto(`http://127.0.0.1:${port}/`);
  assert.ok((await page.evaluate(() => Ext.getVersion().version)).startsWith("6.2.0"));
  await page.waitForFunction(() => window.O0 && O0.rendered && O0.getTitle() === "Bridge test");
  assert.equal(await page.locator(".x-window .x-title-text").first().textContent(), "Bridge test");

  await page.click("#testButton");
  const expected = "Clicked: " + clickValue;
  await page.waitForFunction((t) => O0.getTitle() === t, expected);
  assert.equal(await page.locator(".x-window .x-title-text").first().textContent(), expected);

  // The start page's loading elements are gone or hidden once the page is ready.
  await page.waitForFunction(() => !Ext.get("loading") || !Ext.get("loading").isVisible());
  assert.deepEqual(errors, []);
  await page.close();
});
