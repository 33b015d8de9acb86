// The page around the game: an xterm.js terminal of at most 80 by 25 cells
// fitted to the window, the bytes its keys type queued for the program, the
// program's bytes drawn, the bell shown and sounded, and, when a run is
// over, the offer of another. The program (ninthwise.js, made by emscripten)
// reaches this through the `page` object of its module.
"use strict";

(() => {
  const game_columns = 80;
  const game_rows = 25;
  // Cell sizes in units of the font size, to choose a font that fits the
  // window before the fit add-on measures the real cells.
  const cell_width = 0.6;
  const cell_height = 1.2;
  const smallest_font = 8;
  const largest_font = 32;

  const element = document.getElementById("terminal");
  const status_text = document.getElementById("status-text");
  const again = document.getElementById("again");

  const terminal = new Terminal({
    cols: game_columns,
    rows: game_rows,
    scrollback: 0,
    fontFamily: "DejaVu Sans Mono, Liberation Mono, Menlo, Consolas, monospace",
    fontSize: 16,
    // Light grey on black, the colour of every cell.
    theme: { background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa" },
    cursorStyle: "underline",
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  terminal.open(element);
  // For the tests and the curious: the terminal and its buffer.
  window.ninthwise = { terminal };

  // The font that lets the whole 80 by 25 screen fit, then as many cells as
  // the window holds, never more than the game's screen.
  function fit_to_window() {
    const width = element.parentElement.clientWidth;
    const height = window.innerHeight - document.getElementById("status").offsetHeight;
    const font = Math.floor(
      Math.min(width / (game_columns * cell_width), height / (game_rows * cell_height)));
    terminal.options.fontSize = Math.max(smallest_font, Math.min(largest_font, font));
    const proposed = fit.proposeDimensions();
    if (!proposed || !isFinite(proposed.cols) || !isFinite(proposed.rows)) return;
    const columns = Math.max(1, Math.min(game_columns, proposed.cols));
    const rows = Math.max(1, Math.min(game_rows, proposed.rows));
    if (columns !== terminal.cols || rows !== terminal.rows) terminal.resize(columns, rows);
  }

  // What the keys typed, waiting for the program to take it.
  let typed = [];
  let resized = false;
  // The program's wait, resolved by the next key or resize.
  let wake = null;
  function wake_program() {
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }

  const encoder = new TextEncoder();
  let run_over = true;
  let storage_failed = false;
  terminal.onData((data) => {
    if (run_over) {
      if (data === "\r") start_run();
      return;
    }
    // One byte at a time: a long paste would overflow a spread's arguments.
    for (const byte of encoder.encode(data)) typed.push(byte);
    wake_program();
  });
  // Bytes that are not text (a mouse report, say) arrive as they are.
  terminal.onBinary((data) => {
    if (run_over) return;
    for (let i = 0; i < data.length; ++i) typed.push(data.charCodeAt(i) & 0xff);
    wake_program();
  });
  terminal.onResize(() => {
    resized = true;
    wake_program();
  });
  window.addEventListener("resize", fit_to_window);

  // The bell: the terminal flashes, and beeps where the page may play sound
  // (once a key has been pressed in it).
  let audio = null;
  terminal.onBell(() => {
    element.classList.remove("bell");
    void element.offsetWidth;
    element.classList.add("bell");
    try {
      audio = audio || new AudioContext();
      if (audio.state !== "running") return;
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.frequency.value = 880;
      volume.gain.value = 0.1;
      tone.connect(volume).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (error) {
      // No sound here: the flash has shown the bell.
    }
  });
  element.addEventListener("keydown", () => {
    if (audio && audio.state === "suspended") audio.resume();
  });

  // The page as the program sees it.
  const page = {
    show(bytes) {
      terminal.write(bytes);
    },
    typedCount() {
      return typed.length;
    },
    takeTyped(room) {
      const taken = Uint8Array.from(typed.slice(0, room));
      typed = typed.slice(taken.length);
      return taken;
    },
    rows() {
      return terminal.rows;
    },
    columns() {
      return terminal.cols;
    },
    takeResize() {
      const was = resized;
      resized = false;
      return was;
    },
    // A limit below 0 is none.
    wait(limit) {
      if (typed.length > 0 || resized) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (limit >= 0) timer = setTimeout(wake_program, limit);
      });
    },
    // The browser's storage refused the record: the game goes on, and the
    // player is told that its record will not last.
    storageFailed(reason) {
      console.warn("ninthwise: the record's storage: " + reason);
      storage_failed = true;
      status_text.textContent = "This browser keeps no storage for the page: the record cannot be kept.";
    },
    runEnded() {
      run_over = true;
      status_text.textContent = (storage_failed ? "The record could not be kept. " : "") +
        "The game is over. Press Enter or the button for a new run.";
      again.hidden = false;
    },
  };

  function start_run() {
    if (!run_over) return;
    run_over = false;
    typed = [];
    resized = false;
    storage_failed = false;
    again.hidden = true;
    status_text.textContent = "";
    terminal.reset();
    terminal.focus();
    createNinthwise({ page }).catch((error) => {
      run_over = true;
      status_text.textContent = "The game could not start: " + error;
    });
  }
  again.addEventListener("click", start_run);

  fit_to_window();
  start_run();
})();
