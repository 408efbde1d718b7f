'use strict';
// acme's prompt library in its harness: only with --harness-library, in the demo and large worlds;
// prompts with uses, defaults, repositories and skills, skills as folders and flat files, plans
// about acme's open issues; large also a second harness of 1,000 documents; and the rest of each
// world as it is without them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');

const NOW = Date.parse('2026-03-10T12:00:00Z');

function files(world, name) {
  const repo = world.repos.get(name);
  if (!repo) return null;
  const head = repo.git.commits.get(repo.git.branches.get('main'));
  const out = {};
  for (const [path, sha] of head.files) out[path] = repo.git.blobs.get(sha);
  return out;
}

test('the library comes only when asked for, and leaves the rest of the world as it was', () => {
  const plain = buildWorld({ preset: 'demo', now: NOW });
  const library = buildWorld({ preset: 'demo', now: NOW, harnessLibrary: true });
  assert.equal(library.issues.length, plain.issues.length);
  assert.deepEqual(library.issues.map((i) => i.id), plain.issues.map((i) => i.id));
  assert.deepEqual(library.pulls.map((p) => p.id), plain.pulls.map((p) => p.id));
  assert.equal(library.repos.size, plain.repos.size, 'the demo world gets no second harness');
  const before = files(plain, 'acme/harness');
  const after = files(library, 'acme/harness');
  for (const [path, text] of Object.entries(before)) assert.equal(after[path], text, path);
  assert.deepEqual(files(buildWorld({ preset: 'small', now: NOW, harnessLibrary: true }), 'acme/harness'),
    files(buildWorld({ preset: 'small', now: NOW }), 'acme/harness'));
});

test('prompts name their uses, defaults, repositories and skills; plans are about open acme issues', () => {
  const world = buildWorld({ preset: 'demo', now: NOW, harnessLibrary: true });
  const harness = files(world, 'acme/harness');
  const security = harness['prompts/security-review.md'];
  assert.match(security, /^use:\n {2}- "review"$/m);
  assert.match(security, /^default: true$/m);
  assert.match(security, /^skills:\n {2}- "threat-model"$/m);
  assert.match(harness['prompts/careful-work.md'], /^use:\n {2}- "work"\n {2}- "session"$/m);
  assert.ok(harness['skills/threat-model/SKILL.md'].includes('name: threat-model'));
  assert.ok(harness['skills/rotate-keys.md'].includes('name: rotate-keys'));
  const plans = Object.entries(harness).filter(([path, text]) => path.startsWith('plans/') && /^issue: /m.test(text));
  assert.ok(plans.length >= 4, `${plans.length} plans name an issue`);
  for (const [path, text] of plans) {
    const [, repo, number] = text.match(/^issue: (\S+)#(\d+)$/m);
    const issue = world.issues.find((i) => i.repo.nameWithOwner === repo && i.number === Number(number));
    assert.ok(issue && issue.state === 'OPEN' && repo.startsWith('acme/'), path);
  }
});

test('the large world has a second harness of 1,000 documents', () => {
  const world = buildWorld({ preset: 'large', now: NOW, harnessLibrary: true });
  const handbook = files(world, 'acme/handbook');
  assert.ok(handbook);
  const documents = Object.keys(handbook).filter((p) => p.endsWith('.md') && p !== 'README.md');
  assert.equal(documents.length, 1000);
  assert.ok(Object.values(handbook).filter((t) => /^issue: acme\//m.test(t)).length >= 500);
  assert.ok(!world.organization('acme').repos.includes(world.repos.get('acme/handbook')), 'kept out of the repository list');
});
