'use strict';
// Each person's home time zone, and a commit's author date written on that person's own clock
// ("2025-03-01T09:15:00+05:30"), as git records it; GitHub's authoredDate stays UTC. The zone is
// drawn from the login alone, so no other part of any world changes.

const ZONES = ['Europe/London', 'Europe/Berlin', 'America/New_York', 'Asia/Kolkata', 'UTC', 'America/Los_Angeles', 'Europe/Helsinki'];

function hash(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h;
}

function homeZone(login) {
  if (!login) return 'UTC';
  return ZONES[hash(login) % ZONES.length];
}

const formatters = new Map();

// Minutes east of UTC of `zone` at the instant `ms`.
function offsetMinutes(zone, ms) {
  let f = formatters.get(zone);
  if (!f) {
    f = new Intl.DateTimeFormat('en-US', { timeZone: zone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit' });
    formatters.set(zone, f);
  }
  const parts = {};
  for (const p of f.formatToParts(new Date(ms))) parts[p.type] = p.value;
  const wall = Date.UTC(Number(parts.year), Number(parts.month) - 1, Number(parts.day), Number(parts.hour), Number(parts.minute), Number(parts.second));
  return Math.round((wall - Math.floor(ms / 1000) * 1000) / 60000);
}

function pad(n) {
  return String(n).padStart(2, '0');
}

// `ms` as an internet date-time on `login`'s clock, with its offset.
function localTimestamp(login, ms) {
  const whole = Math.floor(ms / 1000) * 1000;
  const minutes = offsetMinutes(homeZone(login), whole);
  const shifted = new Date(whole + minutes * 60000).toISOString().slice(0, 19);
  if (minutes === 0) return `${shifted}Z`;
  const sign = minutes < 0 ? '-' : '+';
  const abs = Math.abs(minutes);
  return `${shifted}${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`;
}

module.exports = { homeZone, localTimestamp, offsetMinutes, ZONES };
