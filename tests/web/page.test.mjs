// The game in a web page, played as a player plays it in a terminal: every
// screen is compared cell by cell with the screens the terminal tests
// expect, the cursor with the editor's, with the clock frozen at the
// terminal tests' moment so the turns are theirs too.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  Console,
  expect_screen,
  expect_status,
  find_chromium,
  keep_screenshot,
  expect_row,
  expect_text,
  open_page,
  press_until_run_over,
  rules_lines,
  serve,
  start_browser,
  store_record,
  terminal_state,
  title_lines,
} from "./support.mjs";

const skip = find_chromium() ? false : "no chromium on PATH";

let server;
before(async () => {
  if (!skip) server = await serve();
});
after(() => server && server.stop());

// Each test in a browser of its own, whose storage starts empty.
async function with_browser(body) {
  const browser = await start_browser();
  try {
    await body(browser.context);
  } finally {
    await browser.close();
  }
}

// The frozen clock's turns, as the redirected game test plays them.
const turns = [
  { problem: " 99 + 63 =?", answers: "1= 162  2= 62 ", pick: "2", then: ["Yeah!"] },
  {
    problem: " 90 + 44 =?",
    answers: "1= 134  2= 22 ",
    pick: "3",
    then: ["Have you mother told you to follow the rule?"],
  },
  {
    problem: " 85 + 95 =?",
    answers: "1= 180  2= 34 ",
    pick: "1",
    then: ["You Lose!", "Your score is 1 ", ""],
  },
];
const retried_turns = [
  { problem: " 86 + 15 =?", answers: "1= 97  2= 101 ", pick: "1", then: ["Yeah!"] },
  {
    problem: " 45 + 86 =?",
    answers: "1= 74  2= 131 ",
    pick: "2",
    then: ["You Lose!", "Your score is 1 ", ""],
  },
];
const retry_question = "Retry?(Y to retry, other keys to exit.)";

// From the title to the rules' key wait, the name typed with the keys given.
async function play_to_the_rules(page, screen, name, type_name) {
  await page.keyboard.press("x");
  screen.print("What's your name please?", "? ");
  await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end(), shape: "underline" },
                      "the name question, the cursor in the editor");
  await type_name();
  await page.keyboard.press("Enter");
  screen.typing(`? ${name}`);
  screen.lines.splice(screen.lines.length - 2, 2, ...rules_lines(name));
  await expect_screen(page, { rows: screen.screen(), cursor: null, bells: 0 },
                      "the greeting and the rules wrapped at column 80, no cursor at the key wait");
}

async function play_turns(page, screen, list, bells) {
  for (const turn of list) {
    screen.print(turn.problem, turn.answers, "? ");
    await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() },
                        `the problem ${turn.problem}`);
    await page.keyboard.type(turn.pick);
    await page.keyboard.press("Enter");
    screen.typing(`? ${turn.pick}`).print(...turn.then);
    if (turn.then[0] === "You Lose!") ++bells;
  }
  return bells;
}

// One game to its end: the name, the frozen clock's first game, no retry.
async function play_one_game(page, name) {
  await page.keyboard.press("x");
  await expect_text(page, "? ", "the name question");
  await page.keyboard.type(name);
  await page.keyboard.press("Enter");
  await expect_text(page, "Ready?(Press anykey.)", "the rules");
  await page.keyboard.press("x");
  for (const turn of turns) {
    await expect_text(page, turn.answers.trimEnd(), "the answers");
    await page.keyboard.type(turn.pick);
    await page.keyboard.press("Enter");
  }
  await expect_text(page, retry_question, "the retry question");
  await page.keyboard.type("n");
  await page.keyboard.press("Enter");
  await expect_status(page, /new run/, "the end");
}

describe("the page's server", () => {
  test("serves the page's own files alone, with the policy, and outlives names that do not decode", async () => {
    const own = await serve();
    try {
      const asked = async (path, method = "GET") =>
        (await fetch(new URL(path, own.url), { method })).status;
      const page = await fetch(own.url);
      assert.equal(page.status, 200);
      assert.match(page.headers.get("content-security-policy"), /^default-src 'self';/);
      assert.equal((await fetch(new URL("ninthwise.wasm", own.url))).headers.get("content-type"),
                   "application/wasm");
      for (const [path, status] of [
        ["index.html", 200],
        ["%E0%A4%A", 404],
        ["..%2fCMakeCache.txt", 404],
        ["..%2f..%2f..%2fetc%2fpasswd", 404],
        ["CMakeCache.txt", 404],
      ]) {
        assert.equal(await asked(path), status, path);
      }
      assert.equal(await asked("", "HEAD"), 200, "HEAD");
      assert.equal(await asked("", "POST"), 404, "POST");
      assert.equal(await asked(""), 200, "still serving after them");
    } finally {
      own.stop();
    }
  });
});

describe("the game in a web page", { skip }, () => {
  test("a whole game: title, a name typed with editing keys, rules, won, invalid and lost turns, a retry, the end; the record kept across a reload and in a second tab", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url);
      const screen = new Console().print(...title_lines(0, "Noname"));
      await expect_screen(page, { rows: screen.screen(), cursor: null },
                          "the title for the fresh record, no cursor at the key wait");

      await play_to_the_rules(page, screen, "Ann", async () => {
        // Esc drops a line; Backspace, Left, Ins, Del, End and Ctrl-End edit
        // the next one.
        await page.keyboard.type("Bob");
        await expect_screen(page, { rows: screen.typing("? Bob").screen(), cursor: screen.at_end() },
                            "Bob typed");
        await page.keyboard.press("Escape");
        await expect_screen(page, { rows: screen.typing("? ").screen(), cursor: screen.at_end() },
                            "Esc empties the line");
        await page.keyboard.type("Anz");
        await page.keyboard.press("Backspace");
        await page.keyboard.press("ArrowLeft");
        await page.keyboard.press("Insert");
        await page.keyboard.type("n");
        await expect_screen(page, {
          rows: screen.typing("? Ann").screen(),
          cursor: { row: screen.at_end().row, column: 5 },
          shape: "block",
        }, "Backspace took the z; Left, Ins and n: an n inserted, the insert cursor after it");
        await page.keyboard.type("x");
        await page.keyboard.press("ArrowLeft");
        await page.keyboard.press("Delete");
        await page.keyboard.press("Insert");
        await page.keyboard.press("End");
        await expect_screen(page, {
          rows: screen.typing("? Ann").screen(),
          cursor: screen.at_end(),
          shape: "underline",
        }, "an x inserted and deleted; Ins back to overwrite, End");
        await page.keyboard.type("xyz");
        for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowLeft");
        await page.keyboard.press("Control+End");
        await expect_screen(page, { rows: screen.typing("? Ann").screen(), cursor: screen.at_end() },
                            "Ctrl-End from the x: the rest of the line gone");
      });

      await page.keyboard.press("Space");
      screen.print("", "GO!", "");
      let bells = await play_turns(page, screen, turns, 1);
      screen.print(retry_question, "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end(), bells },
                          "the lost game's score, a bell at GO! and at the loss, the retry question");

      await page.keyboard.type("y");
      await page.keyboard.press("Enter");
      screen.typing("? y");
      bells = await play_turns(page, screen, retried_turns, bells);
      screen.print(retry_question, "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end(), bells },
                          "the second game straight after the retry, lost");
      await page.keyboard.type("n");
      await page.keyboard.press("Enter");
      screen.typing("? n").print("");
      await expect_status(page, /new run/, "the end offers a new run");
      const end = await expect_screen(page, { rows: screen.screen() }, "the last screen stays");
      assert.equal(end.cursor_shown, true, "the end gives the cursor back");
      await keep_screenshot(page, "page-after-a-game.png");

      // The record the first game set: after a reload, and in a second tab.
      await page.reload();
      await expect_screen(page, { rows: title_lines(1, "Ann") }, "the record after a reload");
      const second = await open_page(context, server.url);
      await expect_screen(second, { rows: title_lines(1, "Ann") }, "the record in a second tab");
    });
  });

  test("a tab open while another saves a record reads it before its own save, and keeps it", async () => {
    await with_browser(async (context) => {
      const first = await open_page(context, server.url);
      await expect_screen(first, { rows: title_lines(0, "Noname") }, "the first tab's title");
      const second = await open_page(context, server.url);
      await play_one_game(second, "Ann");
      // The frozen clock plays the first tab the same game, whose score of
      // 1 no longer beats the record by the time it is saved.
      await play_one_game(first, "Bob");
      await first.reload();
      await expect_screen(first, { rows: title_lines(1, "Ann") }, "Ann's record kept");
    });
  });

  test("a browser that keeps no storage: the fresh record, a game to its end, the player told", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url, { without_storage: true });
      await expect_screen(page, { rows: title_lines(0, "Noname") }, "the fresh record's title");
      await expect_status(page, /record cannot be kept/, "the player told at the start");
      await play_one_game(page, "Ann");
      await expect_status(page, /record could not be kept.*new run/, "and told again at the end");
    });
  });

  test("function keys end a key wait and stay the game's; a line that is no number is asked again; a long pick is read as its number", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url);
      const screen = new Console().print(...title_lines(0, "Noname"));
      await expect_screen(page, { rows: screen.screen() }, "the title");
      // F5 would reload the page were it not the game's key.
      await page.keyboard.press("F5");
      screen.print("What's your name please?", "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() },
                          "F5 ended the wait, the page is still the game's");
      await page.keyboard.press("Enter");
      const rules = rules_lines("Noname");
      rules[1] = "?";
      screen.lines.splice(screen.lines.length - 2, 2, ...rules);
      await expect_screen(page, { rows: screen.screen() }, "an empty name is Noname");
      await page.keyboard.press("F1");
      screen.print("", "GO!", "", turns[0].problem, turns[0].answers, "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() },
                          "F1 ended the rules' wait");
      await page.keyboard.type("x");
      await page.keyboard.press("Enter");
      screen.typing("? x").print("", "Redo from start", "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() },
                          "a line that is no number: Redo from start and the question again");
      // Twenty significant digits: the general decimal conversion.
      const long_two = "2.0000000000000000001";
      await page.keyboard.type(long_two);
      await page.keyboard.press("Enter");
      screen.typing(`? ${long_two}`).print("Yeah!", turns[1].problem, turns[1].answers, "? ");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() },
                          "a pick of twenty digits read as 2, which wins");
    });
  });

  test("Ctrl-C at a prompt: *Break*, the closing prompt, then a new run offered and started", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url);
      const screen = new Console().print(...title_lines(0, "Noname"));
      await expect_screen(page, { rows: screen.screen() }, "the title");
      await page.keyboard.press("x");
      await page.keyboard.type("Bo");
      await page.keyboard.press("Control+c");
      screen.print("What's your name please?", "? Bo*Break*", "Hit any key to return to system");
      await expect_screen(page, { rows: screen.screen(), cursor: null },
                          "the break after the text typed, the closing prompt");
      await press_until_run_over(page, "Enter");
      screen.print("");
      await expect_screen(page, { rows: screen.screen() }, "the last screen stays");
      await page.keyboard.press("Enter");
      await expect_screen(page, { rows: new Console().print(...title_lines(0, "Noname")).screen() },
                          "Enter starts a new run");
    });
  });

  test("a stored record: a hostile holder's bytes shown as glyphs, a damaged one reported", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url);
      await expect_screen(page, { rows: title_lines(0, "Noname") }, "the fresh record first");
      // The name's escape sequence clears nothing; its bytes are glyphs.
      await store_record(page, Buffer.from("A\x01\x1b[2J\x07\x82t\x9b\r\n 5 \r\n", "latin1"));
      await page.reload();
      await expect_screen(page, { rows: title_lines(5, "A☺←[2Jét¢") },
                          "the holder's bytes as their glyphs");

      await store_record(page, Buffer.alloc(0));
      await page.reload();
      const state = await expect_row(page, 2,
        /^Input past end of file in module NIVO {5}at address [0-9A-F]{4}:[0-9A-F]{4}$/,
        "the report on the cleared screen's second row");
      await expect_screen(page, { rows: ["", state.rows[1], "", "Hit any key to return to system"] },
                          "the report, then the closing prompt");
      await press_until_run_over(page, "x");
    });
  });

  test("a window too small for the screen shows the part around the cursor; made large again, the whole screen", async () => {
    await with_browser(async (context) => {
      const page = await open_page(context, server.url);
      const screen = new Console().print(...title_lines(0, "Noname"));
      await expect_screen(page, { rows: screen.screen() }, "the title");
      await page.keyboard.press("x");
      await page.keyboard.type("Bo");
      screen.print("What's your name please?", "? Bo");
      await expect_screen(page, { rows: screen.screen(), cursor: screen.at_end() }, "Bo typed");

      await page.setViewportSize({ width: 300, height: 120 });
      let small;
      for (const deadline = Date.now() + 60000; Date.now() < deadline; await page.waitForTimeout(20)) {
        small = await terminal_state(page);
        if (small.rows.length < 25 && small.columns < 80 &&
            small.rows[small.cursor.row - 1].trimEnd() === "? Bo") break;
      }
      assert.ok(small.rows.length < 25 && small.columns < 80,
                `the terminal fitted to the small window: ${small.columns}x${small.rows.length}`);
      assert.equal(small.rows[small.cursor.row - 1].trimEnd(), "? Bo",
                   `the edited line in view at the cursor:\n${small.rows.join("\n")}`);
      await page.keyboard.type("b");

      await page.setViewportSize({ width: 1000, height: 700 });
      await expect_screen(page, { rows: screen.typing("? Bob").screen(), cursor: screen.at_end() },
                          "the whole screen drawn again, the key typed while small in it");
    });
  });
});
