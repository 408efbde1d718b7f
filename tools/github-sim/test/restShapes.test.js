'use strict';
// Every REST route the simulator serves answers as GitHub's published description says it does:
// each answer, success or failure, is validated against the schema of its operation and status.

const test = require('node:test');
const assert = require('node:assert');
const { startSim } = require('./helpers');
const { problems } = require('./openapi');
const rest = require('../src/rest');

async function call(base, token, method, path, body) {
  const res = await fetch(`${base}/${path}`, {
    method,
    headers: Object.assign({ Accept: 'application/vnd.github+json', 'X-GitHub-Api-Version': '2022-11-28' },
      token ? { Authorization: `Bearer ${token}` } : {}, body === undefined ? {} : { 'Content-Type': 'application/json' }),
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

test('every REST answer is one GitHub could give', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const world = sim.world;
    const pr = world.reviewPulls[0];
    const pullPath = `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`;
    const labelled = world.pulls.find((p) => p.labels.length > 0);
    const run = world.runs[world.runs.length - 1];
    const runRepo = run ? run.repo : null;
    const harness = world.repository('acme', 'harness');
    const org = [...world.orgs.values()][0].login;
    // [method, path, body, status expected]
    const cases = [
      ['GET', 'user', undefined, 200],
      ['GET', 'rate_limit', undefined, 200],
      ['GET', pullPath, undefined, 200],
      ['GET', `repos/${pr.repo.nameWithOwner}/pulls/99999`, undefined, 404],
      ['GET', `repos/${labelled.repo.nameWithOwner}/pulls/${labelled.number}`, undefined, 200],
      ['GET', `${pullPath}/files?per_page=100&page=1`, undefined, 200],
      ['GET', `${pullPath}/reviews`, undefined, 200],
      ['POST', `${pullPath}/reviews`, { event: 'COMMENT', body: 'Looks fine.' }, 200],
      ['POST', `${pullPath}/reviews`, { event: 'COMMENT', body: 'On a line no diff shows.', comments: [{ path: 'nowhere.txt', line: 4000, side: 'RIGHT', body: 'x' }] }, 422],
      ['GET', `repos/${harness.nameWithOwner}/git/trees/main?recursive=1`, undefined, 200],
      ['GET', `repos/${harness.nameWithOwner}/git/trees/no-such-branch`, undefined, 404],
      ['POST', `orgs/${org}/repos`, { name: 'shapes-check', private: true, auto_init: true, description: 'Made by a test' }, 201],
      ['POST', `orgs/${org}/repos`, { name: 'shapes-check' }, 422],
      ['POST', 'user/repos', { name: 'own-shapes-check', private: true }, 201],
    ];
    if (runRepo) {
      cases.push(['GET', `repos/${runRepo.nameWithOwner}/actions/runs?per_page=100`, undefined, 200]);
      cases.push(['GET', `repos/${runRepo.nameWithOwner}/actions/runs/${run.id}/jobs?filter=all`, undefined, 200]);
      cases.push(['GET', `repos/${runRepo.nameWithOwner}/actions/runs/1/jobs`, undefined, 404]);
    }
    const hit = new Set();
    const found = [];
    for (const [method, path, body, expected] of cases) {
      const answer = await call(base, token, method, path, body);
      assert.strictEqual(answer.status, expected, `${method} ${path}: ${JSON.stringify(answer.body).slice(0, 300)}`);
      const bare = `/${path.split('?')[0]}`;
      const route = rest.match(method, bare);
      if (route && route.route) hit.add(route.route);
      found.push(...problems(method, bare, answer.status, answer.body));
    }
    if (process.env.DUMP) require("fs").writeFileSync(process.env.DUMP, found.join("\n")); assert.deepStrictEqual(found, []);
    // A route added later without a case here fails, so no answer goes unchecked.
    const unchecked = rest.routes.filter((r) => !hit.has(r)).map((r) => `${r.method} ${r.path}`);
    assert.deepStrictEqual(unchecked, []);
  } finally {
    await close();
  }
});
