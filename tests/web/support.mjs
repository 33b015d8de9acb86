// The page's tests' harness: the built page served on 127.0.0.1, Debian's
// Chromium driven by playwright-core with the clock frozen as the terminal
// tests freeze it, the terminal's buffer read cell by cell, and the game's
// fixed screens from the terminal tests' own support (game_texts.bash).
//
// NINTHWISE_WEB_BUILD names the build folder (emcmake) that holds web/ and
// test-packages/ (playwright-core); NINTHWISE_SOURCE the source tree.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

export const source = process.env.NINTHWISE_SOURCE;
export const build = process.env.NINTHWISE_WEB_BUILD;
if (!source || !build) throw new Error("NINTHWISE_SOURCE and NINTHWISE_WEB_BUILD must name the trees");
const { chromium } = createRequire(join(build, "test-packages") + "/")("playwright-core");

export const width = 80;
export const height = 25;
// The window's rows: the screen but for its last row.
const window_rows = height - 1;
// Only a failing wait takes this long; a loaded machine is slow, not wrong.
const timeout_ms = 60000;
// The frozen moment of the terminal tests (their TZ is UTC).
export const frozen_time = new Date("2026-12-23T12:34:56.505Z");
export const artefacts = join(build, "web-test-artefacts");

// Chromium from PATH, as a player's would be found.
export function find_chromium() {
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      try {
        execFileSync("test", ["-x", join(folder, name)]);
        return join(folder, name);
      } catch {
        // not in this folder
      }
    }
  }
  return null;
}

// The page's folder served by its own server on a free port.
export async function serve() {
  const server = spawn(process.execPath, [join(source, "web", "serve.mjs"), join(build, "web"), "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (data) => {
      said += data;
      const found = said.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended with ${code}: ${said}`)));
  });
  // However the tests end, the server ends with them.
  process.on("exit", () => server.kill());
  return { url, stop: () => server.kill() };
}

// A browser with its own empty profile, which goes with it.
export async function start_browser() {
  const executable = find_chromium();
  if (!executable) throw new Error("no chromium on PATH");
  const profile = mkdtempSync(join(tmpdir(), "ninthwise-web-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    args: [
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
    viewport: { width: 1000, height: 700 },
    timezoneId: "UTC",
  });
  context.setDefaultTimeout(timeout_ms);
  context.setDefaultNavigationTimeout(2 * timeout_ms);
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A tab on the page with the clock frozen, its bells counted, and the
// messages it logs kept for a failure's report.
// With `without_storage`, the page finds no IndexedDB, as in a browser that
// keeps no storage for it.
export async function open_page(context, url, { without_storage = false } = {}) {
  const page = await context.newPage();
  if (without_storage) {
    await page.addInitScript(() =>
      Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true }));
  }
  page.logged = [];
  page.on("console", (message) => page.logged.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => page.logged.push(`error: ${error.message}`));
  await page.clock.setFixedTime(frozen_time);
  await page.goto(url);
  await page.waitForFunction(() => window.ninthwise && window.ninthwise.terminal);
  await page.evaluate(() => {
    window.ninthwise.bells = 0;
    window.ninthwise.terminal.onBell(() => ++window.ninthwise.bells);
  });
  return page;
}

// What the terminal shows: every row's cells as text, the cursor and
// whether it is shown, as the page draws it.
export async function terminal_state(page) {
  return page.evaluate(() => {
    const terminal = window.ninthwise.terminal;
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let row = 0; row < terminal.rows; ++row) {
      rows.push(buffer.getLine(buffer.viewportY + row).translateToString(false));
    }
    const cursor = document.querySelector("#terminal .xterm-cursor");
    const shape = cursor
      ? ["underline", "block", "bar"].find((s) => cursor.classList.contains("xterm-cursor-" + s))
      : null;
    return {
      columns: terminal.cols,
      rows,
      cursor: { row: buffer.cursorY + 1, column: buffer.cursorX + 1 },
      cursor_shown: cursor !== null,
      shape: shape || null,
      bells: window.ninthwise.bells,
      status: document.getElementById("status-text").textContent,
    };
  });
}

function pad(line, columns) {
  return (line + " ".repeat(columns)).slice(0, columns);
}

// Polls until the terminal shows what `expected` says, or fails with the
// difference. expected: { rows: [text of rows 1, 2, ...] (compared cell by
// cell, blanks to the row's end), cursor: {row, column} or null for hidden,
// shape, bells }.
export async function expect_screen(page, expected, what) {
  const deadline = Date.now() + timeout_ms;
  let state;
  const wanted = () => {
    const rows = expected.rows.map((line) => pad(line, state.columns));
    const want = { rows };
    const have = { rows: state.rows.slice(0, rows.length) };
    if ("cursor" in expected) {
      want.cursor = expected.cursor;
      have.cursor = state.cursor_shown ? state.cursor : null;
    }
    if ("shape" in expected) {
      want.shape = expected.shape;
      have.shape = state.shape;
    }
    if ("bells" in expected) {
      want.bells = expected.bells;
      have.bells = state.bells;
    }
    return { want, have };
  };
  for (;;) {
    state = await terminal_state(page);
    const { want, have } = wanted();
    if (JSON.stringify(want) === JSON.stringify(have)) return state;
    if (Date.now() > deadline) {
      assert.deepEqual(have, want, `${what}\n${page.logged.join("\n")}`);
    }
    await page.waitForTimeout(20);
  }
}

// Polls until a row of the terminal (1-based) matches; gives the state.
export async function expect_row(page, row, pattern, what) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const state = await terminal_state(page);
    if (pattern.test(state.rows[row - 1].trimEnd())) return state;
    if (Date.now() > deadline) assert.match(state.rows[row - 1].trimEnd(), pattern, what);
    await page.waitForTimeout(20);
  }
}

// Polls until some row of the terminal reads this text, blanks after it.
export async function expect_text(page, text, what) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const state = await terminal_state(page);
    if (state.rows.some((row) => row.trimEnd() === text.trimEnd())) return state;
    if (Date.now() > deadline) assert.fail(`${what}: no row reads "${text}"\n${state.rows.join("\n")}`);
    await page.waitForTimeout(20);
  }
}

// Presses the key again and again until the run is over: a key the closing
// prompt's pause is still discarding does not end it.
export async function press_until_run_over(page, key) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    await page.keyboard.press(key);
    await page.waitForTimeout(50);
    const { status } = await terminal_state(page);
    if (/new run/.test(status)) return;
    if (Date.now() > deadline) assert.match(status, /new run/, "the run did not end");
  }
}

// Polls until the status line under the terminal says something that
// matches.
export async function expect_status(page, pattern, what) {
  const deadline = Date.now() + timeout_ms;
  for (;;) {
    const { status } = await terminal_state(page);
    if (pattern.test(status)) return;
    if (Date.now() > deadline) assert.match(status, pattern, what);
    await page.waitForTimeout(20);
  }
}

// The game's fixed screens, from the terminal tests' own texts.
function game_texts(call) {
  const script = `source "$NINTHWISE_SOURCE/tests/support/game_texts.bash"; ${call}`;
  const text = execFileSync("bash", ["-c", script], { env: { ...process.env, NINTHWISE_SOURCE: source } });
  return text.toString("utf8").replace(/\n$/, "").split("\n");
}

function folded(lines) {
  const rows = [];
  for (const line of lines) {
    if (line.length === 0) rows.push("");
    for (let at = 0; at < line.length; at += width) rows.push(line.slice(at, at + width));
  }
  return rows;
}

export function title_lines(score, holder) {
  return game_texts(`title_lines ${shell_word(score)} ${shell_word(holder)}`);
}

export function rules_lines(name) {
  return folded(game_texts(`rules_lines ${shell_word(name)}`));
}

function shell_word(text) {
  return "'" + String(text).replace(/'/g, "'\\''") + "'";
}

// A console's lines as they scroll through the window: the screen shows the
// last rows of what was printed, the last row of the screen stays blank.
export class Console {
  constructor() {
    this.lines = [];
  }
  print(...lines) {
    this.lines.push(...folded(lines));
    return this;
  }
  // The line being typed replaces the last one.
  typing(line) {
    this.lines[this.lines.length - 1] = line;
    return this;
  }
  screen() {
    const shown = this.lines.slice(-window_rows);
    while (shown.length < height) shown.push("");
    return shown;
  }
  // The cursor at the end of the last line, where the editor leaves it.
  at_end() {
    const last = this.lines[this.lines.length - 1];
    const rows_shown = Math.min(this.lines.length, window_rows);
    return { row: rows_shown, column: last.length + 1 };
  }
}

// The record's bytes put where the page keeps it, for the next load to read.
export async function store_record(page, bytes) {
  await page.evaluate(async (bytes) => {
    const database = await new Promise((resolve, reject) => {
      const request = indexedDB.open("/ninthwise");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    await new Promise((resolve, reject) => {
      const transaction = database.transaction("FILE_DATA", "readwrite");
      transaction.objectStore("FILE_DATA").put(
        { timestamp: new Date(), mode: 0o100666, contents: Uint8Array.from(bytes) },
        "/ninthwise/data.nxr");
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
    });
    database.close();
  }, Array.from(bytes));
}

export async function keep_screenshot(page, name) {
  mkdirSync(artefacts, { recursive: true });
  await page.screenshot({ path: join(artefacts, name) });
}
