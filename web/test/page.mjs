// What the page tests share: the page served with its headers, a loopback server for the
// remote settings, headless Chromium on SwiftShader through puppeteer-core, and the game's
// own answers (scene, objects, settings) read from the page.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "../..");
const require = createRequire(join(root, "build/web-tools/package.json"));
const puppeteer = require("puppeteer-core");

// The built page on a free port; resolves to its address.
export async function servePage(folder = join(root, "build/web")) {
  const child = spawn(process.execPath, [join(root, "web/serve.mjs"), folder, "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((ok, fail) => {
    child.stdout.on("data", (chunk) => {
      const found = /http:\/\/\S+\//.exec(chunk.toString());
      if (found) ok(found[0]);
    });
    child.on("exit", (code) => fail(new Error(`the page server ended (${code})`)));
  });
  return { url, close: () => child.kill() };
}

// Remote settings on loopback, as a configuration service answers them. Another origin than
// the page's, so it says the page may read it.
export async function serveSettings(values) {
  let requests = 0;
  const server = createServer((request, response) => {
    requests++;
    response.writeHead(200, {
      "Content-Type": "application/json",
      "Access-Control-Allow-Origin": "*",
      "Cross-Origin-Resource-Policy": "cross-origin",
    });
    response.end(JSON.stringify(values));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return {
    url: `http://127.0.0.1:${server.address().port}/settings`,
    requests: () => requests,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.FURROW_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

export const phone = { width: 393, height: 851, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
export const desktop = { width: 1280, height: 720, deviceScaleFactor: 1 };

// A tab at `viewport` that keeps what the console says; `problems` are the errors among it.
export async function openTab(browser, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const tab = { page, console: [], problems: [] };
  page.on("console", (m) => {
    const line = `${m.type()}: ${m.text()}`;
    tab.console.push(line);
    if (/WebGL|GL_INVALID|Feedback loop/i.test(m.text())) tab.problems.push(line);
  });
  page.on("pageerror", (e) => tab.problems.push(`page error: ${e.message}`));
  page.on("response", (r) => {
    if (r.status() >= 400) tab.problems.push(`HTTP ${r.status()} for ${r.url()}`);
  });
  return tab;
}

const call = (page, name, ...args) =>
  page.evaluate(
    (name, args) =>
      typeof Module !== "undefined" && Module.calledRun
        ? Module.ccall(name, "string", args.map(() => "string"), args)
        : "",
    name,
    args,
  );

export const scene = (page) => call(page, "furrow_scene");
export const setting = (page, key) => call(page, "furrow_setting", key);
export const storeValue = (page, key) =>
  page.evaluate((key) => (Module.calledRun ? Module.ccall("furrow_store_get", "number", ["string"], [key]) : 0), key);
export const saves = (page) =>
  page.evaluate(() => (Module.calledRun ? Module.ccall("furrow_store_saves", "number", [], []) : 0));

export const axis = (page, name) =>
  page.evaluate((name) => Module.ccall("furrow_axis", "number", ["string"], [name]), name);
export const key = (page, name) =>
  page.evaluate((name) => Module.ccall("furrow_key", "number", ["string"], [name]), name);

// Fingers on the screen at once, through the browser's own touch events; points are
// {x, y, id} in CSS pixels. "touchStart" and "touchMove" list every finger down after the
// event (a new id lands); "touchEnd" lifts the fingers it lists, or all when it lists none.
const sessions = new WeakMap();
export async function touches(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  await sessions.get(page).send("Input.dispatchTouchEvent", { type, touchPoints: points });
}

export async function centre(page, path) {
  const o = await until(async () => {
    const o = await object(page, path);
    return o && o.active && o.rect ? o : null;
  }, `${path} on the screen`);
  return { x: o.rect.x + o.rect.width / 2, y: o.rect.y + o.rect.height / 2 };
}

// An object by path: null, {active: false}, or {active: true, rect} with the rectangle in
// the page's CSS pixels.
export async function object(page, path) {
  const text = await call(page, "furrow_object", path);
  if (!text) return null;
  const [state, ...numbers] = text.split(" ");
  if (state !== "active") return { active: false };
  if (numbers.length < 4) return { active: true };
  const scale = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    return { x: c.clientWidth / c.width, y: c.clientHeight / c.height };
  });
  const [x, y, w, h] = numbers.map(Number);
  return { active: true, rect: { x: x * scale.x, y: y * scale.y, width: w * scale.x, height: h * scale.y } };
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Polls `check` until it gives something truthy, or fails saying `what`.
export async function until(check, what, seconds = 90) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await sleep(200);
  }
}

// A finger on the middle of the object at `path` (a touch screen's tap, or a click).
export async function tap(page, path, touch = true) {
  const o = await until(async () => {
    const o = await object(page, path);
    return o && o.active && o.rect ? o : null;
  }, `${path} on the screen`);
  const x = o.rect.x + o.rect.width / 2, y = o.rect.y + o.rect.height / 2;
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
  return { x, y };
}

// From a fresh start to the main menu: the policy accepted, ad consent given, the app-open
// ad closed, each by a tap where a player taps.
export async function toMainMenu(page, touch = true) {
  const dismiss = ["/Canvas/Policy/Accept", "/AdFace/ConsentForm/Form/Consent", "/AdFace/FullScreen/Close"];
  await until(async () => {
    if ((await scene(page)) === "MySelection") {
      const play = await object(page, "/Canvas/Panels/Home/Play");
      const ad = await object(page, "/AdFace/FullScreen");
      if (play && play.active && !(ad && ad.active)) return true;
    }
    for (const path of dismiss) {
      const o = await object(page, path);
      if (o && o.active && o.rect) {
        await tap(page, path, touch);
        await sleep(500);
        break;
      }
    }
    return false;
  }, "the main menu", 180);
}

// Before the page's scripts run: frames at `fps` a second, most of each spent busy on the
// main thread as a slow phone spends it, and a count of what the page's sound sends the
// speakers, buffer by buffer: `silent` ones are all zeros, `gaps` hold a run of zeros as
// long as 64 samples amid sound (the queue ran dry mid-buffer).
export async function slowFramesWithSoundCount(page, fps) {
  await page.evaluateOnNewDocument((fps) => {
    const period = 1000 / fps;
    const count = (window.furrowSound = { frames: 0, buffers: 0, silent: 0, gaps: 0 });
    window.requestAnimationFrame = (frame) =>
      setTimeout(() => {
        const busy = performance.now() + period * 0.6;
        while (performance.now() < busy);
        count.frames++;
        frame(performance.now());
      }, period * 0.4);
    const make = AudioContext.prototype.createScriptProcessor;
    AudioContext.prototype.createScriptProcessor = function (...args) {
      const node = make.apply(this, args);
      // The page's handler fills the buffer first, then it is counted.
      let fill = null;
      Object.defineProperty(node, "onaudioprocess", { set: (f) => (fill = f), get: () => fill });
      node.addEventListener("audioprocess", (e) => {
        fill?.(e);
        const samples = e.outputBuffer.getChannelData(0);
        let run = 0, longest = 0, sound = false;
        for (const v of samples) {
          run = v === 0 ? run + 1 : 0;
          longest = Math.max(longest, run);
          sound ||= v !== 0;
        }
        count.buffers++;
        if (!sound) count.silent++;
        else if (longest >= 64) count.gaps++;
      });
      return node;
    };
  }, fps);
}
