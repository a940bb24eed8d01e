// Browser test of the Ext JS bridge: Chromium loads the start page of the test session from
// our server with Ext JS 6.2, clicks the declared button, and the server-side handler's
// reply retitles the window. The page must log no error.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useServerAndBrowser, watchErrors } from "./support.mjs";

// The value the button sends back; the test session declares the same text.
const clickValue = "a&b=c%d+e\"f/*g*/ \u00e4\u20ac";

const context = useServerAndBrowser("EXT_TEST_SERVER");

test("a click runs the server-side handler, whose reply retitles the window", async () => {
  const page = await context.browser.newPage();
  const errors = watchErrors(page);

  await page.goto(`http://127.0.0.1:${context.port}/`);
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
