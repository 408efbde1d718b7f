'use strict';
// What the review watcher meets in the demo: one of the viewer's own open pull requests has
// conflicts with its base, so the tray panel and its notifications show a "Conflicts" need. Other
// worlds are left as they were: a pull request without `mergeable` answers as before.

function decorateWatchPulls(world) {
  if (world.presetName !== 'demo') return;
  const mine = world.pulls.find((p) => p.state === 'OPEN' && p.author === world.viewerLogin && !p.isDraft);
  if (mine) mine.mergeable = 'CONFLICTING';
}

module.exports = { decorateWatchPulls };
