'use strict';
// acme's people dates in its harness: only with --team-dates, in the demo world; the working
// week, the leave policy and most members' files, which read as JSON with the fields Dovrin
// keeps; and the rest of the world as it is without them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { teamDateFiles } = require('../src/world/teamDates');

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
