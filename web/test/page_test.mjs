// The game in headless Chromium: it loads, a finger reaches the menus, story level 1 starts
// and the autopilot completes it in the page, coins outlive a reload, a remote setting from a
// loopback server applies, Quit leaves a page that says so and starts again, the sound keeps
// up at 10 frames a second, and WebGL reports nothing. Screenshots of the menu and level 1 at
// a phone's 393x851 and a desktop's 1280x720 go to build/web-test/ for looking at.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import * as p from "./page.mjs";

const shots = join(p.root, "build/web-test");
mkdirSync(shots, { recursive: true });
let server, settings, browser;
const tabs = [];

before(async () => {
  server = await p.servePage();
  settings = await p.serveSettings({ webProbe: 42 });
  browser = await p.launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
  await settings?.close();
});

async function tab(viewport, query = "") {
  const t = await p.openTab(browser, viewport);
  tabs.push(t);
  await t.page.goto(server.url + query);
  return t;
}

const shot = (t, name) => t.page.screenshot({ path: join(shots, `${name}.png`) });

test("on a phone a finger takes a first start to the menu and Play to the mode panel", async () => {
  const t = await tab(p.phone, `?remote-config-url=${settings.url}`);
  await p.toMainMenu(t.page);
  await shot(t, "menu-393x851");
  // The first-run reward is in the store and on its way to IndexedDB.
  assert.equal(await p.storeValue(t.page, "totalBalance"), 500);
  await p.until(async () => (await p.saves(t.page)) > 0, "the store written to IndexedDB");

  const modes = await p.object(t.page, "/Canvas/Panels/Modes");
  assert.equal(modes?.active, false);
  await p.tap(t.page, "/Canvas/Panels/Home/Play");
  await p.until(async () => (await p.object(t.page, "/Canvas/Panels/Modes"))?.active, "the mode panel");
  assert.equal((await p.object(t.page, "/Canvas/Panels/Home"))?.active, false);

  // The remote setting came from the loopback server and is what the game reads.
  await p.until(async () => (await p.setting(t.page, "webProbe")) === "remote 42", "the remote setting");
  assert.ok(settings.requests() > 0);

  // A reload keeps the coins and the accepted policy: the menu comes by itself.
  const saved = await p.saves(t.page);
  assert.ok(saved > 0);
  await t.page.reload();
  await p.until(async () => (await p.scene(t.page)) === "MySelection", "the menu after the reload", 120);
  assert.equal(await p.storeValue(t.page, "totalBalance"), 500);
  assert.equal((await p.object(t.page, "/Canvas/Policy"))?.active ?? false, false);
});

for (const [viewport, size] of [
  [p.phone, "393x851"],
  [p.desktop, "1280x720"],
]) {
  test(`story level 1 starts at ${size}`, async () => {
    if (viewport === p.desktop) {
      const menu = await tab(viewport);
      await p.toMainMenu(menu.page, false);
      await shot(menu, "menu-1280x720");
      await menu.page.close();
    }
    const t = await tab(viewport, "?level=story,1");
    await p.until(async () => (await p.scene(t.page)) === "StoryMode", "the story level scene");
    // A few seconds in: the farmer, the tractor and the touch controls are up.
    await new Promise((ok) => setTimeout(ok, 8000));
    assert.equal(await p.scene(t.page), "StoryMode");
    await shot(t, `story-level-1-${size}`);
    await t.page.close();
  });
}

test("two fingers at once: the stick pushed forward while Run is held", async () => {
  const t = await tab(p.phone, "?level=story,1");
  await p.until(async () => (await p.scene(t.page)) === "StoryMode", "the story level scene");
  const stick = await p.centre(t.page, "/Canvas/WalkControls/Group/Stick");
  const run = await p.centre(t.page, "/Canvas/WalkControls/Run");
  const pushed = { x: stick.x, y: stick.y - 60, id: 1 };
  const held = { ...run, id: 2 };
  await p.touches(t.page, "touchStart", [{ ...stick, id: 1 }]);
  await p.touches(t.page, "touchMove", [pushed]);
  await p.touches(t.page, "touchStart", [pushed, held]);
  await p.until(
    async () => (await p.axis(t.page, "Vertical")) > 0.3 && (await p.key(t.page, "LeftShift")) === 1,
    "the stick and Run held together",
    30,
  );
  // The stick's finger lifts; Run's stays down.
  await p.touches(t.page, "touchEnd", [pushed]);
  await p.until(
    async () => (await p.axis(t.page, "Vertical")) === 0 && (await p.key(t.page, "LeftShift")) === 1,
    "the stick let go while Run is held",
    30,
  );
  await p.touches(t.page, "touchEnd", []);
  await p.until(async () => (await p.key(t.page, "LeftShift")) === 0, "Run let go", 30);
  await t.page.close();
});

test("the autopilot completes story level 1 in the page and is paid for it", { timeout: 400_000 }, async () => {
  const t = await tab(p.phone, "?autoplay=story,1&fps=30");
  const { code } = await p.until(
    () =>
      t.page.evaluate(() =>
        typeof Module !== "undefined" && Module.furrowExit !== undefined ? { code: Module.furrowExit } : null,
      ),
    "the autoplayed level to end",
    360,
  );
  const line = t.console.find((l) => /story 1: /.test(l));
  assert.match(line ?? "", /story 1: completed after [\d.]+ s, [1-9]\d* coins/);
  assert.equal(code, 0);
  await t.page.close();
});

test("Quit ends the game, the page says so, and Play again starts it afresh", async () => {
  const t = await tab(p.phone);
  await p.toMainMenu(t.page);
  await p.tap(t.page, "/Canvas/Panels/Home/Quit");
  await p.tap(t.page, "/Canvas/QuitPanel/Box/Yes");
  const ended = () =>
    t.page.evaluate(() => {
      const box = document.getElementById("ended");
      return box.hidden ? null : { code: Module.furrowExit, text: box.textContent };
    });
  const { code, text } = await p.until(ended, "the page to say the game has ended", 60);
  assert.equal(code, 0);
  assert.match(text, /Furrow has ended/);
  await shot(t, "ended-393x851");
  // A finger on the button reloads the page; the game starts again at the menu.
  const again = await (await t.page.$("#again")).boundingBox();
  await Promise.all([
    t.page.waitForNavigation(),
    t.page.touchscreen.tap(again.x + again.width / 2, again.y + again.height / 2),
  ]);
  await p.until(async () => (await p.scene(t.page)) === "MySelection", "the menu after Play again", 120);
  assert.equal(await ended(), null);
  await t.page.close();
});

test("at 10 frames a second the sound does not run dry", async () => {
  const t = await p.openTab(browser, p.phone);
  tabs.push(t);
  await p.slowFramesWithSoundCount(t.page, 10);
  await t.page.goto(server.url + "?level=story,1");
  await p.until(async () => (await p.scene(t.page)) === "StoryMode", "the story level scene", 180);
  // The count starts once the level plays, its sounds going.
  const started = await t.page.evaluate(() => ({ ...window.furrowSound, at: performance.now() }));
  await new Promise((ok) => setTimeout(ok, 12000));
  const now = await t.page.evaluate(() => ({ ...window.furrowSound, at: performance.now() }));
  const seconds = (now.at - started.at) / 1000;
  const frames = now.frames - started.frames;
  const buffers = now.buffers - started.buffers;
  const dry = now.silent - started.silent + now.gaps - started.gaps;
  assert.ok(frames / seconds <= 11, `${frames} frames in ${seconds} s: the page ran faster than asked`);
  assert.ok(buffers > 0, "the sound sent nothing to the speakers");
  assert.ok(dry / buffers < 0.05, `${dry} of ${buffers} sound buffers ran dry at ${(frames / seconds).toFixed(1)} frames/s`);
  await t.page.close();
});

test("no tab met a WebGL error or a page error", () => {
  assert.deepEqual(tabs.flatMap((t) => t.problems), []);
});
