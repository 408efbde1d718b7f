'use strict';
// acme's board 1 read as the program's board checks read it, for the tests of the demo and
// large worlds.

const DAY = 86400000;

function roadmap(world) {
  const board = world.organization('acme').boards.find((b) => b.number === 1);
  return { board, status: board.fields.find((f) => f.name === 'Status') };
}

function statusOf(item, status) {
  const value = item.values.get(status.id);
  const option = value && status.options.find((o) => o.id === value.optionId);
  return option ? option.name : null;
}

const isDone = (s) => /(^|[^a-z0-9])(done|complete|shipped|released)/i.test(s || '');

// The checks as the program makes them from the board's Status, the issue's state, its status
// changes on the board and its linked pull requests.
function checksOf(world) {
  const { board, status } = roadmap(world);
  const found = { closedNotDone: 0, mergedNotDone: 0, reviewWithoutPR: 0, doneButOpen: 0, quiet: 0 };
  for (const item of board.items) {
    const issue = item.content;
    if (item.type !== 'ISSUE') continue;
    const s = statusOf(item, status);
    if (issue.closedAt) {
      if (issue.stateReason === 'COMPLETED' && s && !isDone(s)) found.closedNotDone += 1;
      continue;
    }
    const pulls = issue.closedBy.filter((p) => p.state !== 'CLOSED');
    const changes = issue.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
    if (s === 'In Progress') {
      let latest = changes.length ? changes[changes.length - 1].createdAt : issue.createdAt;
      for (const p of pulls) latest = Math.max(latest, p.createdAt, ...p.commits.map((c) => c.authoredDate || 0), ...p.reviews.map((r) => r.submittedAt || 0));
      if (world.now - latest > 5 * DAY) found.quiet += 1;
    }
    if (pulls.length && pulls.every((p) => p.mergedAt) && !isDone(s)) found.mergedNotDone += 1;
    if (/review/i.test(s || '') && !pulls.some((p) => p.state === 'OPEN')) found.reviewWithoutPR += 1;
    if (isDone(s)) found.doneButOpen += 1;
  }
  return found;
}

module.exports = { roadmap, statusOf, checksOf };
