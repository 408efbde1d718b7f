'use strict';
// A public-holidays service beside the simulated GitHub, for the bank holidays of people's dates.
// It answers the two requests the application sends, under the prefix /holidays/:
//   GET /holidays/api/v3/AvailableCountries            -> [{ countryCode, name }]
//   GET /holidays/api/v3/PublicHolidays/<year>/<code>  -> [{ date, localName, name, countryCode,
//                                                          fixed, global, counties, launchYear, types }]
// The days come from the date-holidays package's rules, so a year reads as it really is. A holiday
// is global when the whole country keeps it (the national rules and every subdivision); otherwise
// it lists the subdivisions ("GB-SCT") that keep it. Only public holidays are served.

const Holidays = require('date-holidays');

const PREFIX = '/holidays';
const yearCache = new Map();
let countryList = null;

function countries() {
  if (!countryList) {
    const names = new Holidays().getCountries('en');
    countryList = Object.entries(names).map(([countryCode, name]) => ({ countryCode, name }));
  }
  return countryList;
}

function publicDays(country, state, year) {
  const hd = state ? new Holidays(country, state, { languages: ['en'] }) : new Holidays(country, { languages: ['en'] });
  const local = state ? new Holidays(country, state) : new Holidays(country);
  const localNames = new Map((local.getHolidays(year) || []).filter((h) => h.type === 'public').map((h) => [h.date.slice(0, 10) + '|' + h.rule, h.name]));
  return (hd.getHolidays(year) || [])
    .filter((h) => h.type === 'public')
    .map((h) => ({ date: h.date.slice(0, 10), name: h.name, localName: localNames.get(h.date.slice(0, 10) + '|' + h.rule) || h.name }));
}

function yearOf(country, year) {
  const key = `${country} ${year}`;
  if (yearCache.has(key)) return yearCache.get(key);
  const national = publicDays(country, null, year);
  const states = Object.keys(new Holidays().getStates(country) || {});
  const byState = new Map(states.map((s) => [s, publicDays(country, s, year)]));
  const entries = new Map(); // date|name -> { holiday, national, states }
  const note = (h, where) => {
    const id = `${h.date}|${h.name}`;
    if (!entries.has(id)) entries.set(id, { h, national: false, states: [] });
    const e = entries.get(id);
    if (where === null) e.national = true;
    else e.states.push(where);
  };
  national.forEach((h) => note(h, null));
  for (const [s, list] of byState) list.forEach((h) => note(h, s));
  const out = [...entries.values()]
    .filter((e) => e.national || e.states.length)
    .map(({ h, national: isNational, states: kept }) => {
      const everywhere = isNational && (states.length === 0 || kept.length === states.length);
      return {
        date: h.date,
        localName: h.localName,
        name: h.name,
        countryCode: country,
        fixed: false,
        global: everywhere,
        counties: everywhere ? null : kept.sort().map((s) => `${country}-${s}`),
        launchYear: null,
        types: ['Public'],
      };
    })
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  yearCache.set(key, out);
  return out;
}

// The answer to `path` (starting with /holidays), or null when the path is not the service's.
function answer(method, path) {
  if (!path.startsWith(`${PREFIX}/`)) return null;
  const rest = path.slice(PREFIX.length);
  if (method !== 'GET') return { status: 405, body: { message: 'Method Not Allowed' } };
  if (rest === '/api/v3/AvailableCountries') return { status: 200, body: countries() };
  const m = /^\/api\/v3\/PublicHolidays\/(\d{4})\/([A-Za-z]{2})$/.exec(rest);
  if (!m) return { status: 404, body: { message: 'Not Found' } };
  const code = m[2].toUpperCase();
  if (!countries().some((c) => c.countryCode === code)) return { status: 404, body: { message: 'Not Found' } };
  return { status: 200, body: yearOf(code, Number(m[1])) };
}

module.exports = { PREFIX, answer, countries, yearOf };
