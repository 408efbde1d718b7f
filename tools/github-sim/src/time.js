'use strict';
// Instants are milliseconds since the epoch; GitHub writes them as whole-second UTC text.

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

function iso(ms) {
  if (ms === null || ms === undefined) return null;
  return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z');
}

function isoDate(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function startOfUtcDay(ms) {
  return Math.floor(ms / DAY) * DAY;
}

module.exports = { SECOND, MINUTE, HOUR, DAY, iso, isoDate, startOfUtcDay };
