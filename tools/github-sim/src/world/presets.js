'use strict';
// The sizes of each world. "demo" is what a person looks at; "large" is what benchmarks load.

const PRESETS = {
  demo: {
    org: 'acme', orgName: 'Acme Corp', viewer: 'mara', people: 15, teams: 4, repos: 8,
    issues: 600, pulls: 900, boards: 3, runs: 5000, days: 365,
    personal: { repos: 2, issues: 20, pulls: 30 },
  },
  large: {
    org: 'acme', orgName: 'Acme Corp', viewer: 'mara', people: 200, teams: 20, repos: 80,
    issues: 30000, pulls: 20000, boards: 8, runs: 100000, days: 365,
    // Its busiest repository runs four times as often, past GitHub's 1,000-result cap in two months.
    busiestRunsTimes: 4,
    personal: { repos: 3, issues: 60, pulls: 90 },
  },
  // A few of everything, for tests that want to reason about exact contents quickly.
  small: {
    org: 'acme', orgName: 'Acme Corp', viewer: 'mara', people: 6, teams: 2, repos: 3,
    issues: 60, pulls: 80, boards: 1, runs: 200, days: 120,
    personal: { repos: 1, issues: 5, pulls: 5 },
  },
};

module.exports = { PRESETS };
