'use strict';
// What the stand-up meets in the demo: on the last working day before today (Monday to Friday,
// UTC; with the team's dates, not one of the organisation's bank holidays) one issue was closed
// as completed and one as not planned, by the people assigned to them.
// Open issues on no board and with no pull request are the ones closed, so no board or pull request
// disagrees. Made without the random stream, after everything it reads; other worlds are left alone.

const { DAY, HOUR } = require('../time');
const { settled } = require('./present');
const { yearOf } = require('../holidays');

// The organisation's working week in the demo's team dates keeps England's bank holidays, so
// with them the day before a holiday is the last working day, as the stand-up counts it.
const ORG_HOLIDAYS = 'GB-ENG';

function bankHolidaysOf(year) {
  return new Set(yearOf('GB', year).filter((h) => h.global || (h.counties || []).includes(ORG_HOLIDAYS)).map((h) => h.date));
}

function lastWorkingDayBefore(now, { bankHolidays = false } = {}) {
  const off = (day) => {
    const date = new Date(day);
    if ([0, 6].includes(date.getUTCDay())) return true;
    return bankHolidays && bankHolidaysOf(date.getUTCFullYear()).has(date.toISOString().slice(0, 10));
  };
  let day = Math.floor(now / DAY) * DAY - DAY;
  while (off(day)) day -= DAY;
  return day;
}

function addRecentClosures(world) {
  if (world.presetName !== 'demo') return;
  const day = lastWorkingDayBefore(world.now, { bankHolidays: world.teamDates });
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
