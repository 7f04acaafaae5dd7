// An outside MCP client, the official TypeScript SDK, driving a running editor through `kavro --mcp`.
// Usage: node drive.cjs <kavro executable> <media file> <export folder>
// The editor's data folder and runtime folder come from the environment (KAVRO_USER_DATA, XDG_RUNTIME_DIR).
// Prints one JSON line per step on standard output and "ALL DONE" at the end; exits 1 on the first failure.
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");

const [exe, media, exportFolder] = process.argv.slice(2);

function fail(message) {
  console.log(JSON.stringify({ failed: message }));
  process.exit(1);
}

function textOf(result) {
  const item = (result.content || []).find((c) => c.type === "text");
  return item ? item.text : "";
}

async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args || {} }, undefined, { timeout: 600000 });
  if (result.isError) fail(`${name}: ${textOf(result)}`);
  return result;
}

async function state(client) {
  return JSON.parse(textOf(await call(client, "get_state")));
}

async function main() {
  const transport = new StdioClientTransport({ command: exe, args: ["--mcp"], env: process.env, stderr: "inherit" });
  const client = new Client({ name: "kavro-interop-test", version: "1.0.0" });
  await client.connect(transport);
  const info = client.getServerVersion();
  console.log(JSON.stringify({ server: info }));

  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  console.log(JSON.stringify({ tools: names }));
  for (const needed of [
    "get_state", "run_action", "add_text", "screenshot", "export", "undo", "list_projects", "open_tab", "cut_out",
    "list_timelines", "go_home", "get_ui", "click", "drag", "scroll", "type_text", "press_key",
    "list_screens", "start_screen_recording", "stop_screen_recording", "get_recordings", "set_recording", "auto_zoom",
  ]) {
    if (!names.includes(needed)) fail(`tools/list lacks ${needed}`);
  }

  // The bounds a call is held to are in the schemas the client reads.
  const schemaOf = (name) => tools.find((t) => t.name === name).inputSchema;
  const x = schemaOf("add_text").properties.x;
  if (x.minimum !== -0.5 || x.maximum !== 0.5) fail(`add_text x reads ${JSON.stringify(x)}`);
  const size = schemaOf("set_recording").properties.pointer.properties.size;
  if (size.minimum !== 0.5 || size.maximum !== 4) fail(`set_recording pointer.size reads ${JSON.stringify(size)}`);

  const first = await state(client);
  console.log(JSON.stringify({ state: first }));
  if (first.page !== "home") fail(`the editor should start at home, is at ${first.page}`);

  await call(client, "new_project", { shape: "16:9" });
  await call(client, "import_files", { paths: [media] });
  const before = await state(client);
  const undoBefore = before.undo;
  console.log(JSON.stringify({ opened: before }));

  await call(client, "set_playhead", { seconds: before.duration / 2 });
  await call(client, "run_action", { id: "split" });
  const split = await state(client);
  console.log(JSON.stringify({ split: split.undo }));
  if (split.undo === undoBefore) fail("the split made no undo step");

  // The input tools, as a person at the window would: the toolbar's Undo button by its label, then the split's keys.
  const parts = textOf(await call(client, "get_ui", { filter: "undo" }));
  console.log(JSON.stringify({ parts }));
  if (!parts.includes('Button "Undo"')) fail(`get_ui lacks the Undo button: ${parts}`);
  const clicked = await call(client, "click", { label: "Undo", see_width: 640 });
  if (!clicked.content.some((c) => c.type === "image" && c.mimeType === "image/jpeg")) fail("click answered no picture");
  const unsplit = await state(client);
  console.log(JSON.stringify({ clicked: textOf(clicked), undo: unsplit.undo }));
  if (unsplit.undo !== undoBefore) fail(`clicking Undo left ${unsplit.undo}`);
  await call(client, "press_key", { key: "B", modifiers: ["cmd"], see: false });
  const keyed = await state(client);
  console.log(JSON.stringify({ keyed: keyed.undo }));
  if (keyed.undo !== split.undo) fail(`cmd+B left ${keyed.undo}`);

  const added = textOf(await call(client, "add_text", { text: "Hello from outside", at: 0.5, length: 2, x: 0.2 }));
  if (!added.startsWith("Added the text \u201cHello from outside\u201d as layer ")) fail(`add_text said ${added}`);
  const titled = await state(client);
  console.log(JSON.stringify({ title: added, undo: titled.undo }));
  if (titled.undo === split.undo) fail("the title made no undo step");

  const shot = await call(client, "screenshot", {});
  const image = shot.content.find((c) => c.type === "image");
  if (!image || image.mimeType !== "image/png" || image.data.length < 100) fail("no screenshot");
  console.log(JSON.stringify({ screenshot: image.data.length, caption: textOf(shot) }));

  const exported = JSON.parse(
    textOf(await call(client, "export", { start: true, wait: true, resolution: "720p", folder: exportFolder, name: "interop" })),
  );
  console.log(JSON.stringify({ exported }));
  if (!exported.files || exported.files.length !== 1 || !require("fs").existsSync(exported.files[0])) {
    fail(`the export made no file: ${JSON.stringify(exported)}`);
  }
  // The state says how the export ended and what it made, until the next.
  const afterExport = await state(client);
  console.log(JSON.stringify({ export: afterExport.export }));
  if (!afterExport.export || afterExport.export.state !== "done" || afterExport.export.files[0] !== exported.files[0]) {
    fail(`get_state gave the export as ${JSON.stringify(afterExport.export)}`);
  }

  // Each edit is one undo step: one undo takes the title away, the next the split.
  await call(client, "undo");
  const undone = await state(client);
  console.log(JSON.stringify({ after_undo: undone.undo }));
  if (undone.undo !== split.undo) fail(`one undo should leave the split's step, left ${undone.undo}`);
  await call(client, "undo");
  const undone2 = await state(client);
  if (undone2.undo !== undoBefore) fail(`a second undo should leave the import's step, left ${undone2.undo}`);

  // More of the tools, as an outside client sees them.
  const projects = JSON.parse(textOf(await call(client, "list_projects")));
  if (!projects.some((p) => p.id === before.project.id)) fail(`list_projects lacks ${before.project.id}`);
  const tab = textOf(await call(client, "open_tab", { tab: "captions" }));
  if (tab !== "Captions is open.") fail(`open_tab said ${tab}`);
  const timelines = JSON.parse(textOf(await call(client, "list_timelines")));
  if (timelines.length !== 1 || !timelines[0].open) fail(`list_timelines gave ${JSON.stringify(timelines)}`);
  const cut = textOf(await call(client, "cut_out", { spans: [{ start: 0, end: 1 }] }));
  const cutState = await state(client);
  console.log(JSON.stringify({ cut, undo: cutState.undo, duration: cutState.duration }));
  if (cutState.undo === undone2.undo) fail("cut_out made no undo step");
  if (Math.abs(cutState.duration - (undone2.duration - 1)) > 0.05) fail(`cut_out left ${cutState.duration} s`);
  const refused = await client.callTool({ name: "cut_out", arguments: { spans: [] } });
  if (!refused.isError) fail("cut_out without spans should be refused");
  // Arguments outside a tool's schema are refused by name.
  for (const [name, args, said] of [
    ["set_playhead", {}, "seconds: missing."],
    ["add_text", { text: "x", color: "not-a-colour" }, "color: \u201cnot-a-colour\u201d is not taken (a colour as #rrggbb)."],
    ["add_text", { text: "x", size: -5 }, "size: -5 is not taken (from 1 to 2000)."],
    ["add_text", { text: "x", length: 1e308 }, "length: 1e+308 is not taken (from 0.1 to 36000)."],
    ["set_clip", { cut: 0, volume: 1000 }, "volume: 1000 is not taken (from -60 to 20)."],
    ["set_recording", { pointer: { size: 99 } }, "pointer.size: 99 is not taken (from 0.5 to 4)."],
    ["watch_video", { times: [1, "a"] }, "times[1]: a number."],
    ["click", { label: "" }, "label: \u201c\u201d is not taken (a text that isn\u2019t empty, without control characters)."],
    ["export", { fps: 10000 }, "There is no frame rate 10000: take 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 or 120."],
    ["export", { format: "xyz", folder: exportFolder }, "There is no format \u201cxyz\u201d: take mp4, mov or webm."],
    ["screenshot", { max_width: -5 }, "max_width: -5 is not taken (from 16 to 16384)."],
    ["list_library", { kind: "music", limit: 0 }, "limit: 0 is not taken (from 1 to 1000)."],
    ["add_text", { text: "x\u001b[31m" }, "text: \u201cx\\u001B[31m\u201d is not taken (words without control characters (line breaks aside))."],
    ["add_text", { text: "x", start: 2 }, "add_text has no argument \u201cstart\u201d: use text, at, length, x, y, size, color."],
  ]) {
    const answer = await client.callTool({ name, arguments: args });
    if (!answer.isError || textOf(answer) !== said) fail(`${name} ${JSON.stringify(args)} answered ${textOf(answer)}`);
  }
  const undid = textOf(await call(client, "undo"));
  if (undid !== `Undid ${cutState.undo}.`) fail(`the undo of cut_out said ${undid}`);
  const back = await state(client);
  if (back.undo !== undone2.undo) fail(`the undo of cut_out left ${back.undo}`);
  // The tools that watch the video and change a clip's look, each one undo step.
  const watched = await call(client, "watch_video", { frames: 2, width: 160 });
  if (!watched.content.some((c) => c.type === "image" && c.mimeType === "image/jpeg")) fail("watch_video drew no frames");
  if (!textOf(watched).startsWith("Video ")) fail(`watch_video said ${textOf(watched)}`);
  const filtered = await call(client, "apply_filter", { name: "Warm", cut: 0 });
  const looked = await state(client);
  console.log(JSON.stringify({ filter: textOf(filtered), undo: looked.undo }));
  if (filtered.isError || looked.undo === back.undo) fail(`apply_filter: ${textOf(filtered)}`);
  const clipped = await call(client, "set_clip", { cut: 0, opacity: 50, scale: 120 });
  const changed = await state(client);
  console.log(JSON.stringify({ clip: textOf(clipped), undo: changed.undo }));
  if (clipped.isError || changed.undo !== "Changed cut 1") fail(`set_clip: ${textOf(clipped)} (${changed.undo})`);
  const captioned = await call(client, "set_captions", { y: 80 });
  if (captioned.isError || !textOf(captioned).includes("at 80 % from the top")) fail(`set_captions: ${textOf(captioned)}`);
  for (let i = 0; i < 3; ++i) await call(client, "undo");
  const unlooked = await state(client);
  if (unlooked.undo !== back.undo) fail(`three undos should leave ${back.undo}, left ${unlooked.undo}`);

  // The recording tools: the project's recordings, a refusal, and with a screen to record a recording made,
  // restyled and undone.
  const noRecordings = JSON.parse(textOf(await call(client, "get_recordings")));
  if (!Array.isArray(noRecordings) || noRecordings.length !== 0) fail(`get_recordings gave ${JSON.stringify(noRecordings)}`);
  const noPiece = await client.callTool({ name: "set_recording", arguments: { pointer: { size: 2 } } });
  if (!noPiece.isError || textOf(noPiece) !== "No screen recording like that (get_recordings).") {
    fail(`set_recording without a recording said ${textOf(noPiece)}`);
  }
  const screens = await client.callTool({ name: "list_screens", arguments: {} });
  console.log(JSON.stringify({ screens: textOf(screens), error: !!screens.isError }));
  if (!screens.isError && JSON.parse(textOf(screens)).length > 0) {
    const before_recording = await state(client);
    const started = textOf(await call(client, "start_screen_recording", { mic: false, computer_sound: false }));
    if (!started.startsWith("Recording.")) fail(`start_screen_recording said ${started}`);
    await new Promise((r) => setTimeout(r, 1500));
    const landed = JSON.parse(textOf(await call(client, "stop_screen_recording")));
    console.log(JSON.stringify({ landed }));
    if (!landed.landed) fail(`the recording did not land: ${JSON.stringify(landed)}`);
    const recordings = JSON.parse(textOf(await call(client, "get_recordings")));
    if (recordings.length !== 1 || !recordings[0].look) fail(`get_recordings gave ${JSON.stringify(recordings)}`);
    await call(client, "set_recording", { pointer: { size: 2 } });
    const restyled = await state(client);
    if (restyled.undo !== "Recording's look") fail(`set_recording left ${restyled.undo}`);
    await call(client, "undo");
    await call(client, "undo");
    const unrecorded = await state(client);
    if (unrecorded.undo !== before_recording.undo) fail(`two undos left ${unrecorded.undo}`);
  }

  await call(client, "go_home");
  const home = await state(client);
  if (home.page !== "home") fail(`go_home left the editor at ${home.page}`);

  await client.close();
  console.log("ALL DONE");
}

main().catch((e) => fail(String(e && e.stack ? e.stack : e)));
