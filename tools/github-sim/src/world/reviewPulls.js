'use strict';
// What a review with Claude meets in the demo: four open pull requests that ask mara for a review,
// of 1, 100, 101 and 250 changed files, the last with a renamed file and a binary one, so that
// the review page pages through GitHub's file lists and shows every kind of file. Only the files
// the REST routes serve are set, from a hash of the pull request; the world's random stream and
// everything GraphQL answers stay as they were, but for the requests added on a day with too few.
// Other presets are left alone.

const { addEvent, finishItem } = require('./generate');
const { HOUR, startOfUtcDay } = require('../time');
const { settled } = require('./present');

const SIZES = [1, 100, 101, 250];

function filesFor(pr, count) {
  const files = [];
  for (let i = 0; i < count; i++) {
    const additions = 2 + ((pr.number + i * 7) % 9);
    const deletions = (pr.number + i * 3) % 4;
    files.push({ filename: `src/part${String(i + 1).padStart(3, '0')}.ts`, status: deletions ? 'modified' : 'added', additions, deletions });
  }
  if (count >= 250) {
    files[1] = { filename: 'src/renamed/config.ts', previousFilename: 'src/config.ts', status: 'renamed', additions: 0, deletions: 0 };
    files[2] = { filename: 'assets/logo.png', status: 'added', additions: 0, deletions: 0, binary: true };
    files[3] = { filename: 'src/session.ts', previousFilename: 'src/old-session.ts', status: 'renamed', additions: 3, deletions: 1 };
  }
  return files;
}

function decorateReviewPulls(world) {
  if (world.presetName !== 'demo') return;
  const asked = world.pulls
    .filter((p) => p.state === 'OPEN' && !p.isDraft && p.author !== world.viewerLogin && !p.authorIsBot
      && p.reviewRequests.some((r) => r.kind === 'User' && r.login === world.viewerLogin) && settled(world, p))
    .sort((a, b) => a.databaseId - b.databaseId);
  // Whatever the day the world is made: short of four, teammates' open pull requests ask for the
  // viewer's review too.
  const more = world.pulls
    .filter((p) => p.state === 'OPEN' && !p.isDraft && p.author !== world.viewerLogin && !p.authorIsBot && p !== world.sessionPull
      && p.repo.owner.__typename === 'Organization' && !asked.includes(p) && !p.reviews.some((r) => r.author === world.viewerLogin) && settled(world, p))
    .sort((a, b) => a.databaseId - b.databaseId);
  while (asked.length < SIZES.length && more.length) {
    const pr = more.shift();
    const at = Math.floor((Math.max(pr.createdAt, startOfUtcDay(world.now) - 3 * HOUR)) / 1000) * 1000;
    pr.reviewRequests.push({ kind: 'User', login: world.viewerLogin });
    addEvent(world, pr, 'ReviewRequestedEvent', at, pr.author, { requestedReviewer: { kind: 'User', login: world.viewerLogin } });
    finishItem(pr);
    asked.push(pr);
  }
  SIZES.forEach((size, i) => {
    if (asked[i]) asked[i].files = filesFor(asked[i], size);
  });
  world.reviewPulls = asked.slice(0, SIZES.length).filter((p) => p.files);
}

module.exports = { decorateReviewPulls, filesFor };
