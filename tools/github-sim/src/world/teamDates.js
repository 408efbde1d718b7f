'use strict';
// acme's people dates in its harness, for the demo and large worlds when asked for: the working week in England,
// a leave year from April, and a people file for most members: past and booked holidays, sick
// spells, half days, requested time off, own regions, part-time patterns, starters and leavers.
// Drawn from a stream of its own, so the rest of each world stays as it was.

const crypto = require('node:crypto');
const { Random } = require('../random');
const { lastWorkingDayBefore } = require('./recentClosures');

const DAY = 86400000;

function dayText(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

// 32 hex digits as a version-4 UUID in capitals, as Dovrin writes them.
function uuidOfHex(hex) {
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-4${hex.slice(13, 16)}-a${hex.slice(17, 20)}-${hex.slice(20, 32)}`.toUpperCase();
}

function uuid(rng) {
  let hex = '';
  for (let i = 0; i < 32; i++) hex += Math.floor(rng.float() * 16).toString(16);
  return uuidOfHex(hex);
}

function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted);
  if (value && typeof value === 'object') {
    const out = {};
    for (const key of Object.keys(value).sort()) out[key] = sorted(value[key]);
    return out;
  }
  return value;
}

function fileText(value) {
  return `${JSON.stringify(sorted(value), null, 2)}\n`;
}

// The Monday on or after a day (UTC midnights).
function weekdayOnOrAfter(ms) {
  let d = Math.floor(ms / DAY) * DAY;
  while ([0, 6].includes(new Date(d).getUTCDay())) d += DAY;
  return d;
}

function absence(rng, kind, first, days, extra = {}) {
  const start = weekdayOnOrAfter(first);
  return Object.assign({ id: uuid(rng), kind, start: dayText(start), end: dayText(start + (days - 1) * DAY), note: '' }, extra);
}

function personDates(rng, index, now) {
  const dates = { absences: [] };
  const notes = ['', '', 'Lisbon', 'Wedding', 'Dentist', 'Family visit', 'Moving house'];
  // Past holidays, one booked ahead, a sick spell or two, now and then a half day or a request.
  const past = 1 + Math.floor(rng.float() * 3);
  for (let i = 0; i < past; i++) {
    const first = now - (20 + Math.floor(rng.float() * 230)) * DAY;
    dates.absences.push(absence(rng, 'Holiday', first, 1 + Math.floor(rng.float() * 5), { note: notes[Math.floor(rng.float() * notes.length)] }));
  }
  dates.absences.push(absence(rng, 'Holiday', now + (3 + Math.floor(rng.float() * 60)) * DAY, 2 + Math.floor(rng.float() * 8)));
  if (rng.float() < 0.6) dates.absences.push(absence(rng, 'Sick', now - (5 + Math.floor(rng.float() * 200)) * DAY, 1 + Math.floor(rng.float() * 3)));
  if (rng.float() < 0.3) dates.absences.push(absence(rng, 'Sick', now - (2 + Math.floor(rng.float() * 40)) * DAY, 1));
  if (rng.float() < 0.4) dates.absences.push(absence(rng, rng.float() < 0.7 ? 'Holiday' : 'Sick', now - Math.floor(rng.float() * 90) * DAY, 1, { half: rng.float() < 0.5 ? 'Morning' : 'Afternoon' }));
  if (rng.float() < 0.35) dates.absences.push(absence(rng, 'Holiday', now + (10 + Math.floor(rng.float() * 80)) * DAY, 1 + Math.floor(rng.float() * 4), { approval: 'requested', note: 'Requested' }));
  // Who is elsewhere, part time, new or leaving: the same few places in every world.
  if (index % 7 === 3) dates.holidayRegion = { country: 'GB', subdivision: 'GB-SCT' };
  if (index % 11 === 5) dates.holidayRegion = { country: 'DE', subdivision: 'DE-BY' };
  if (index % 6 === 4) dates.workWeek = { days: [2, 3, 4], startHour: 9, endHour: 17 };
  if (index % 9 === 2) dates.startDate = dayText(now - (60 + Math.floor(rng.float() * 100)) * DAY);
  if (index % 13 === 8) dates.endDate = dayText(now + (30 + Math.floor(rng.float() * 90)) * DAY);
  if (index % 8 === 1) dates.carryOver = { [String(new Date(now).getUTCFullYear() - (new Date(now).getUTCMonth() < 3 ? 1 : 0))]: 2 + Math.floor(rng.float() * 4) };
  if (index % 10 === 6) dates.allowance = 28;
  return dates;
}

// An id for a pinned absence from what it is, so pinning draws nothing from the stream.
function fixedId(...parts) {
  return uuidOfHex(crypto.createHash('sha1').update(parts.join('/')).digest('hex'));
}

// Every case the people pages draw, each pinned on one of the first members after the viewer
// (the harness's files are what Dovrin reads once they are there), whatever the day the world is
// made: a holiday on the last working day and a New York time zone; a sick morning on that day; a
// start ten days ago; Kolkata's time zone; a part-time week; an end date two weeks ahead; the
// Scottish and the Bavarian bank holidays. England's are the organisation's.
// A drawn absence on the pinned day gives way to the pinned one.
function pinDay(d, absence) {
  d.absences = d.absences.filter((a) => a.end < absence.start || a.start > absence.end);
  d.absences.push(absence);
}

const SHOWCASE = [
  (d, login, now) => {
    const day = dayText(lastWorkingDayBefore(now, { bankHolidays: true }));
    pinDay(d, { id: fixedId(login, 'holiday', day), kind: 'Holiday', start: day, end: day, note: '' });
    d.timeZone = 'America/New_York';
  },
  (d, login, now) => {
    const day = dayText(lastWorkingDayBefore(now, { bankHolidays: true }));
    pinDay(d, { id: fixedId(login, 'sick', day), kind: 'Sick', start: day, end: day, note: '', half: 'Morning' });
  },
  (d, login, now) => { d.startDate = dayText(Math.floor(now / DAY) * DAY - 10 * DAY); delete d.endDate; },
  (d) => { d.timeZone = 'Asia/Kolkata'; },
  (d) => { d.workWeek = { days: [2, 3, 4], startHour: 9, endHour: 17 }; },
  (d, login, now) => { d.endDate = dayText(Math.floor(now / DAY) * DAY + 14 * DAY); delete d.startDate; },
  (d) => { d.holidayRegion = { country: 'GB', subdivision: 'GB-SCT' }; },
  (d) => { d.holidayRegion = { country: 'DE', subdivision: 'DE-BY' }; },
];

// The team files to add to acme's harness: only when asked for (--team-dates), in the demo and
// large worlds, so the worlds other tests read stay as they were.
function teamDateFiles(world, org) {
  if (!world.teamDates || (world.presetName !== 'demo' && world.presetName !== 'large')) return {};
  const rng = new Random(world.seed).fork('team-dates');
  const files = {
    '.dovrin/working-week.json': fileText({ days: [2, 3, 4, 5, 6], startHour: 9, endHour: 17, holidays: { country: 'GB', subdivision: 'GB-ENG' } }),
    '.dovrin/leave.json': fileText({ yearStartMonth: 4, allowance: 25, proRataPartTime: true }),
  };
  const pinned = new Map(org.members.filter((m) => m.login !== world.viewerLogin).slice(0, SHOWCASE.length)
    .map((m, k) => [m.login, SHOWCASE[k]]));
  org.members.forEach((member, index) => {
    const pin = pinned.get(member.login);
    // Most members: every fifth has nothing recorded (but what is pinned on it), and draws nothing,
    // so the others' files stay as they were.
    const skipped = index % 5 === 4;
    if (skipped && !pin) return;
    const dates = skipped ? { absences: [] } : personDates(rng, index, world.now);
    if (pin) pin(dates, member.login, world.now);
    files[`.dovrin/people/${member.login}.json`] = fileText(dates);
  });
  return files;
}

module.exports = { teamDateFiles, personDates };
