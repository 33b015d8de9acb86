// The web page's figures, in headless Chromium driven by playwright-core:
// the time from navigation to the title drawn (each load in a new browser
// profile, as a first visit), and a typed letter's time from its key event
// to its cell, in the terminal's buffer and in the page's drawn rows. Prints
// one line of tab-separated figures per measure: name, median,
// "lowest-highest" (milliseconds).
//
//   node web_page.mjs BUILD LOADS LETTERS     BUILD: the emcmake build folder
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const [build, loads_text = "10", letters_text = "70"] = process.argv.slice(2);
const loads = Number(loads_text);
const letters = Number(letters_text);
const { chromium } = createRequire(join(build, "test-packages") + "/")("playwright-core");
const source = fileURLToPath(new URL("..", import.meta.url));

const server = spawn(process.execPath, [join(source, "web", "serve.mjs"), join(build, "web"), "0"],
                     { stdio: ["ignore", "pipe", "inherit"] });
// However this ends, the server ends with it.
process.on("exit", () => server.kill());
const url = await new Promise((resolve) => {
  let said = "";
  server.stdout.on("data", (data) => {
    said += data;
    const found = said.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
    if (found) resolve(found[1]);
  });
});

// Watches the page's drawn rows from the start: the moment (since the
// navigation began) each text first appears, and each key event's moment.
function watch() {
  window.bench = { seen: {}, keys: [], drawn: [], parsed: [] };
  const watching = () => {
    const rows = document.querySelector("#terminal .xterm-rows");
    if (!rows) return false;
    new MutationObserver(() => {
      const now = performance.now();
      const text = rows.textContent;
      if (!window.bench.seen.title && text.includes("Press any key to start...")) {
        window.bench.seen.title = now;
      }
      window.bench.drawn.push([now, text.length]);
    }).observe(rows, { subtree: true, childList: true, characterData: true });
    return true;
  };
  document.addEventListener("DOMContentLoaded", () => {
    window.bench.seen.loaded = performance.now();
    if (!watching()) new MutationObserver((_, observer) => watching() && observer.disconnect())
      .observe(document.body, { subtree: true, childList: true });
  });
  document.addEventListener("keydown", () => window.bench.keys.push(performance.now()), true);
}

function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log([name + " (ms)", median.toFixed(2), `${sorted[0].toFixed(2)}-${sorted.at(-1).toFixed(2)}`]
    .join("\t"));
}

async function browser_with_page() {
  const profile = mkdtempSync(join(tmpdir(), "ninthwise-bench-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
    viewport: { width: 1000, height: 700 },
  });
  const page = context.pages()[0] || (await context.newPage());
  await page.addInitScript(watch);
  return { page, close: async () => { await context.close(); rmSync(profile, { recursive: true }); } };
}

const titles = [];
const loaded = [];
for (let i = 0; i < loads; ++i) {
  const { page, close } = await browser_with_page();
  await page.goto(url);
  await page.waitForFunction(() => window.bench.seen.title !== undefined);
  const seen = await page.evaluate(() => window.bench.seen);
  titles.push(seen.title);
  loaded.push(seen.loaded);
  await close();
}
summary("navigation to the title drawn", titles);
summary("navigation to the page's DOM", loaded);

// The letters at the name prompt, each typed once the one before is drawn.
const { page, close } = await browser_with_page();
await page.goto(url);
await page.waitForFunction(() => window.bench.seen.title !== undefined);
await page.evaluate(() => window.ninthwise.terminal.onWriteParsed(() => window.bench.parsed.push(performance.now())));
await page.keyboard.press("x");
await page.waitForFunction(() => window.ninthwise.terminal.buffer.active.getLine(7)
  .translateToString(true).startsWith("?"));
const to_buffer = [];
const to_drawn = [];
for (let i = 0; i < letters; ++i) {
  // A new line each 60 letters, so that no letter waits for a wrap.
  if (i > 0 && i % 60 === 0) {
    await page.keyboard.press("Escape");
    await page.waitForTimeout(100);
  }
  const before = await page.evaluate(() => window.bench.keys.length);
  await page.keyboard.press("a");
  // The first parse and the first drawing after the key: a drawing of the
  // letter before may still come late, before this key.
  const times = await (await page.waitForFunction((index) => {
    const key = window.bench.keys[index];
    if (key === undefined) return false;
    const parsed = window.bench.parsed.find((time) => time >= key);
    const drawn = window.bench.drawn.find(([time]) => time >= key);
    return parsed !== undefined && drawn !== undefined && { key, parsed, drawn: drawn[0] };
  }, before)).jsonValue();
  to_buffer.push(times.parsed - times.key);
  to_drawn.push(times.drawn - times.key);
}
summary("key to cell, terminal buffer", to_buffer);
summary("key to cell, drawn row", to_drawn);
await close();
server.kill();
