// Memory of a process and everything it started (WebKit's web and network
// processes), read from /proc: PSS from smaps_rollup, so that pages shared
// between the processes count once in the sum.
import { readdir, readFile } from "node:fs/promises";

async function parentOf(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

/** `pid` and all its descendants alive now. */
export async function processTree(pid) {
  const children = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = await parentOf(entry);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  const queue = [pid];
  while (queue.length > 0) {
    const next = queue.shift();
    tree.push(next);
    queue.push(...(children.get(next) ?? []));
  }
  return tree;
}

async function rollup(pid) {
  const text = await readFile(`/proc/${pid}/smaps_rollup`, "utf8");
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0);
  const comm = (await readFile(`/proc/${pid}/comm`, "utf8")).trim();
  return { pid, comm, pssKiB: field("Pss"), rssKiB: field("Rss") };
}

/** PSS and RSS of the tree under `pid`: {totalPssKiB, totalRssKiB, processes: [{pid, comm, pssKiB, rssKiB}]}. */
export async function treeMemory(pid) {
  const processes = [];
  for (const member of await processTree(pid)) {
    try {
      processes.push(await rollup(member));
    } catch {
      // ended meanwhile
    }
  }
  return {
    totalPssKiB: processes.reduce((sum, p) => sum + p.pssKiB, 0),
    totalRssKiB: processes.reduce((sum, p) => sum + p.rssKiB, 0),
    processes,
  };
}
