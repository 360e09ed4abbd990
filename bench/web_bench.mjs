// Two information rows for the browser build, in headless Chromium on SwiftShader (software
// GL on this machine's cores: not a phone's figures, so they carry no goal):
//   web start-up  navigation to the first frame of the main menu (a returning player)
//   web frame     frames a second in story level 3, a few seconds in
import * as p from "../web/test/page.mjs";

const server = await p.servePage();
const browser = await p.launchBrowser();
try {
  const tab = await p.openTab(browser, p.desktop);
  await tab.page.goto(server.url);
  await p.toMainMenu(tab.page, false); // the policy, once
  const started = Date.now();
  await tab.page.goto(server.url);
  await p.until(async () => (await p.scene(tab.page)) === "MySelection", "the main menu", 120);
  const startup = (Date.now() - started) / 1000;

  await tab.page.goto(server.url + "?level=story,3");
  await p.until(async () => (await p.scene(tab.page)) === "StoryMode", "story level 3", 120);
  await new Promise((ok) => setTimeout(ok, 3000));
  // The game draws one frame per animation frame: count them for ten seconds.
  const fps = await tab.page.evaluate(
    () =>
      new Promise((ok) => {
        let frames = 0;
        const start = performance.now();
        const count = (now) => {
          frames++;
          if (now - start < 10000) requestAnimationFrame(count);
          else ok((frames * 1000) / (now - start));
        };
        requestAnimationFrame(count);
      }),
  );
  console.log("web (headless Chromium, SwiftShader; information, no goal)");
  console.log(`${"web start-up".padEnd(28)} ${startup.toFixed(2).padStart(10)} s`);
  console.log(`${"web frame".padEnd(28)} ${fps.toFixed(1).padStart(10)} frames/s`);
} finally {
  await browser.close();
  server.close();
}
