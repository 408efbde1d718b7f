'use strict';
// What the stand-up meets in the demo: on the last working day before today (Monday to Friday,
// UTC) one issue was closed as completed and one as not planned, by the people assigned to them.
// Open issues on no board and with no pull request are the ones closed, so no board or pull request
// disagrees. Made without the random stream, after everything it reads; other worlds are left alone.

const { DAY, HOUR } = require('../time');
const { settled } = require('./present');

function lastWorkingDayBefore(now) {
  let day = Math.floor(now / DAY) * DAY - DAY;
  while ([0, 6].includes(new Date(day).getUTCDay())) day -= DAY;
  return day;
}

function addRecentClosures(world) {
  if (world.presetName !== 'demo') return;
  const day = lastWorkingDayBefore(world.now);
  const candidates = world.issues.filter((i) => i.state === 'OPEN' && i.repo.owner.__typename === 'Organization' && i.projectItems.length === 0
    && i.closedBy.length === 0 && !i.parent && !(i.subIssues && i.subIssues.length) && i.assignees.length > 0 && i.createdAt < day
    && settled(world, i));
  const reasons = ['COMPLETED', 'NOT_PLANNED'];
  reasons.forEach((reason, k) => {
    const issue = candidates[candidates.length - 1 - k];
    if (!issue) return;
    const at = day + (14 + k) * HOUR;
    issue.state = 'CLOSED';
    issue.closedAt = at;
    issue.stateReason = reason;
    issue.timeline.push({ __typename: 'ClosedEvent', id: world.ids.node('CE', 'kwDO', world.ids.nth(`${issue.id}/ClosedEvent`)), createdAt: at, actor: issue.assignees[0], stateReason: reason, subject: issue, closer: null });
    if (at > issue.updatedAt) issue.updatedAt = at;
  });
}

module.exports = { addRecentClosures, lastWorkingDayBefore };
