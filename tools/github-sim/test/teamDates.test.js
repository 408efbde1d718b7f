'use strict';
// acme's people dates in its harness: only with --team-dates, in the demo world; the working
// week, the leave policy and most members' files, which read as JSON with the fields Dovrin
// keeps; and the rest of the world as it is without them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { teamDateFiles, personDates } = require('../src/world/teamDates');

const NOW = Date.parse('2026-03-10T12:00:00Z');

test('team dates come only when asked for, and leave the rest of the world as it was', () => {
  const plain = buildWorld({ preset: 'demo', now: NOW });
  const dated = buildWorld({ preset: 'demo', now: NOW, teamDates: true });
  assert.deepEqual(teamDateFiles(plain, plain.organization('acme')), {});
  assert.equal(dated.issues.length, plain.issues.length);
  assert.equal(dated.pulls.length, plain.pulls.length);
  assert.deepEqual(dated.organization('acme').members, plain.organization('acme').members);
  assert.deepEqual(teamDateFiles(buildWorld({ preset: 'small', now: NOW, teamDates: true }), plain.organization('acme')), {});
});

test('the files hold a working week in England, an April leave year and people with time off', () => {
  const world = buildWorld({ preset: 'demo', now: NOW, teamDates: true });
  const org = world.organization('acme');
  const files = teamDateFiles(world, org);
  assert.deepEqual(JSON.parse(files['.dovrin/leave.json']), { allowance: 25, proRataPartTime: true, yearStartMonth: 4 });
  assert.deepEqual(JSON.parse(files['.dovrin/working-week.json']).holidays, { country: 'GB', subdivision: 'GB-ENG' });
  const people = Object.keys(files).filter((p) => p.startsWith('.dovrin/people/'));
  assert.ok(people.length >= org.members.length * 0.7, `${people.length} of ${org.members.length}`);
  const all = people.map((p) => JSON.parse(files[p]));
  const absences = all.flatMap((d) => d.absences);
  assert.ok(absences.some((a) => a.kind === 'Sick'));
  assert.ok(absences.some((a) => a.half));
  assert.ok(absences.some((a) => a.approval === 'requested'));
  assert.ok(absences.some((a) => Date.parse(a.start) > NOW), 'something booked ahead');
  assert.ok(all.some((d) => d.holidayRegion && d.holidayRegion.subdivision === 'GB-SCT'));
  assert.ok(all.some((d) => d.workWeek && d.workWeek.days.length === 3));
  for (const a of absences) {
    assert.match(a.start, /^\d{4}-\d{2}-\d{2}$/);
    assert.ok(a.end >= a.start);
    assert.ok(![0, 6].includes(new Date(a.start).getUTCDay()), `${a.start} is a weekday`);
  }
  // The same seed draws the same files.
  assert.deepEqual(teamDateFiles(buildWorld({ preset: 'demo', now: NOW, teamDates: true }), org), files);
});

test('the first members after the viewer show every case the people pages draw, whatever the day', () => {
  const { lastWorkingDayBefore } = require('../src/world/recentClosures');
  const day = (ms) => new Date(ms).toISOString().slice(0, 10);
  // A Monday (the last working day a Friday), a Wednesday and a Sunday.
  for (const now of [Date.parse('2026-03-09T08:00:00Z'), NOW + 86400000, Date.parse('2026-03-15T20:00:00Z')]) {
    const world = buildWorld({ preset: 'demo', now, teamDates: true });
    const org = world.organization('acme');
    const files = teamDateFiles(world, org);
    const logins = org.members.map((m) => m.login).filter((l) => l !== world.viewerLogin).slice(0, 8);
    const [ny, sick, starter, kolkata, partTime, leaver, scot, bavaria] = logins.map((l) => {
      assert.ok(files[`.dovrin/people/${l}.json`], `${l} has a file`);
      return JSON.parse(files[`.dovrin/people/${l}.json`]);
    });
    const yesterday = day(lastWorkingDayBefore(now));
    const on = (d) => d.absences.filter((a) => a.start <= yesterday && a.end >= yesterday);
    assert.deepEqual(on(ny).map((a) => [a.kind, a.half]), [['Holiday', undefined]], `holiday on ${yesterday}`);
    assert.equal(ny.timeZone, 'America/New_York');
    assert.deepEqual(on(sick).map((a) => [a.kind, a.half]), [['Sick', 'Morning']], `sick morning on ${yesterday}`);
    assert.equal(starter.startDate, day(Math.floor(now / 86400000) * 86400000 - 10 * 86400000));
    assert.equal(starter.endDate, undefined);
    assert.equal(kolkata.timeZone, 'Asia/Kolkata');
    assert.deepEqual(partTime.workWeek.days, [2, 3, 4]);
    assert.ok(leaver.endDate > day(now), `${leaver.endDate} ahead of ${day(now)}`);
    assert.deepEqual(scot.holidayRegion, { country: 'GB', subdivision: 'GB-SCT' });
    assert.deepEqual(bavaria.holidayRegion, { country: 'DE', subdivision: 'DE-BY' });
    assert.deepEqual(JSON.parse(files['.dovrin/working-week.json']).holidays, { country: 'GB', subdivision: 'GB-ENG' });
  }
});

test('pinning the cases leaves the files of the members after them as they were drawn', () => {
  const world = buildWorld({ preset: 'demo', now: NOW, teamDates: true });
  const org = world.organization('acme');
  const files = teamDateFiles(world, org);
  // The draw, as it is made for any member that has a file (every fifth has none).
  const { Random } = require('../src/random');
  const rng = new Random(world.seed).fork('team-dates');
  const unpinned = org.members.slice(9);
  assert.ok(unpinned.length > 0);
  const drawn = {};
  org.members.forEach((m, index) => {
    if (index % 5 === 4) return;
    drawn[m.login] = personDates(rng, index, world.now);
  });
  for (const m of unpinned) {
    const path = `.dovrin/people/${m.login}.json`;
    if (!drawn[m.login]) assert.equal(files[path], undefined);
    else assert.deepEqual(JSON.parse(files[path]), JSON.parse(JSON.stringify(drawn[m.login])));
  }
});
