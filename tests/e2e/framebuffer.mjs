// Screenshots from Xvfb's screen file (XWD form, kept up to date by -fbdir):
// they work at any window size, where WebDriver's stop answering after a resize.
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { deflateSync } from "node:zlib";
import { REPO_ROOT } from "./harness.mjs";

export const SCREENSHOTS = join(REPO_ROOT, "build", "screenshots");

function readXwd(buffer) {
  const field = (i) => buffer.readUInt32BE(i * 4);
  const header = {
    headerSize: field(0),
    width: field(4),
    height: field(5),
    byteOrder: field(7),
    bitsPerPixel: field(11),
    bytesPerLine: field(12),
    masks: [field(14), field(15), field(16)],
    ncolors: field(19),
  };
  if (header.bitsPerPixel !== 32) throw new Error(`unsupported XWD pixel size ${header.bitsPerPixel}`);
  return { ...header, dataOffset: header.headerSize + header.ncolors * 12 };
}

function shiftOf(mask) {
  let shift = 0;
  while (mask !== 0 && ((mask >>> shift) & 1) === 0) shift += 1;
  return shift;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** Writes the part `rect` ({x, y, width, height}) of the X screen as a PNG file. */
export async function saveScreenRegion(framebufferPath, rect, pngPath) {
  const xwd = await readFile(framebufferPath);
  const h = readXwd(xwd);
  const x0 = Math.max(0, Math.round(rect.x));
  const y0 = Math.max(0, Math.round(rect.y));
  const width = Math.min(h.width - x0, Math.round(rect.width));
  const height = Math.min(h.height - y0, Math.round(rect.height));
  const shifts = h.masks.map(shiftOf);
  const rows = Buffer.alloc(height * (1 + width * 3));
  let out = 0;
  for (let y = 0; y < height; y += 1) {
    rows[out++] = 0; // filter: none
    for (let x = 0; x < width; x += 1) {
      const at = h.dataOffset + (y0 + y) * h.bytesPerLine + (x0 + x) * 4;
      const pixel = h.byteOrder === 0 ? xwd.readUInt32LE(at) : xwd.readUInt32BE(at);
      for (let c = 0; c < 3; c += 1) rows[out++] = (pixel & h.masks[c]) >>> shifts[c];
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8 bits, truecolour, no interlace
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  await writeFile(pngPath, png);
}

/**
 * Saves the app window's part of the screen as build/screenshots/{name}.png,
 * with the pointer parked in the screen's corner so no hover shows.
 * The app must have been launched with `framebuffer: true`.
 */
export async function screenshotWindow(app, name) {
  await mkdir(SCREENSHOTS, { recursive: true });
  await app.xdotool("mousemove", 1279, 799);
  await sleep(400);
  await saveScreenRegion(app.framebufferPath, await app.getRect(), join(SCREENSHOTS, `${name}.png`));
}
