'use strict';
// The Actions routes: runs of a repository by creation range, the jobs of a run, their paging,
// counts, cap, headers and faults; the repositories page the Actions sync sends.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control, restGet, Q } = require('./helpers');

function busiestRepo(world) {
  return [...world.orgs.values()][0].repos.filter((r) => (r.runs || []).length).sort((a, b) => b.runs.length - a.runs.length)[0];
}

test('work under way: a run in progress and one queued, each without a conclusion, in every preset', async (t) => {
  for (const preset of ['small', 'demo']) {
    const s = await startSim({ preset });
    t.after(() => s.close());
    const seen = new Map();
    for (const run of s.sim.world.runs.filter((r) => r.status !== 'completed')) {
      const got = await restGet(s.base, s.token, `repos/${run.repo.nameWithOwner}/actions/runs?per_page=100`);
      const shown = got.body.workflow_runs.find((r) => r.id === run.id);
      assert.ok(shown, `${preset}: run ${run.id}`);
      assert.equal(shown.conclusion, null, `${preset}: ${shown.status}`);
      seen.set(shown.status, (seen.get(shown.status) || 0) + 1);
      const jobs = await restGet(s.base, s.token, `repos/${run.repo.nameWithOwner}/actions/runs/${run.id}/jobs`);
      for (const job of jobs.body.jobs) {
        assert.notEqual(job.status, 'completed');
        assert.equal(job.conclusion, null);
      }
    }
    assert.ok(seen.get('in_progress') >= 1, `${preset}: ${JSON.stringify([...seen])}`);
    assert.ok(seen.get('queued') >= 1, `${preset}: ${JSON.stringify([...seen])}`);
  }
});

test('a run keeps the creation time of its id, whenever the world is started', async (t) => {
  // The same day's world made in the morning and late at night: an id seen in both names a run
  // made at the same moment in both, and the work under way is among the runs already made.
  const MORNING = Date.parse('2025-06-02T10:00:00Z');
  const seenAt = async (now) => {
    const s = await startSim({ preset: 'demo', now });
    t.after(() => s.close());
    const times = new Map();
    for (const repo of new Set(s.sim.world.runs.map((r) => r.repo))) {
      const got = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=10`);
      for (const r of got.body.workflow_runs) times.set(r.id, r.created_at);
    }
    const waiting = s.sim.world.runs.find((r) => r.status === 'queued');
    assert.ok(waiting && waiting.createdAt <= now);
    return times;
  };
  const early = await seenAt(MORNING);
  const late = await seenAt(MORNING + 13 * 3600 * 1000 + 50 * 60 * 1000);
  let shared = 0;
  for (const [id, at] of early) {
    if (!late.has(id)) continue;
    shared += 1;
    assert.equal(late.get(id), at, `run ${id}`);
  }
  assert.ok(shared > 10, `${shared} runs seen in both`);
});

test('paged answers carry GitHub\'s Link header to their other pages, with every other parameter kept', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const repo = busiestRepo(s.sim.world);
  const n = repo.runs.length;
  const last = Math.ceil(n / 10);
  assert.ok(last >= 3, `${n} runs`);
  const rels = (header) => Object.fromEntries((header || '').split(', ').filter(Boolean).map((part) => {
    const [, url, rel] = /^<([^>]+)>; rel="(\w+)"$/.exec(part);
    return [rel, url];
  }));
  const at = (page, prefix = '') => `${s.base}${prefix}/repos/${repo.nameWithOwner}/actions/runs?per_page=10&exclude_pull_requests=true&page=${page}`;
  const cases = [
    { page: 1, want: { next: at(2), last: at(last) } },
    { page: 2, want: { prev: at(1), next: at(3), last: at(last), first: at(1) } },
    { page: last, want: { prev: at(last - 1), first: at(1) } },
  ];
  for (const c of cases) {
    const got = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=10&exclude_pull_requests=true&page=${c.page}`);
    assert.deepEqual(rels(got.headers.get('link')), c.want, `page ${c.page}`);
  }
  // On an Enterprise server's path the links stay under /api/v3; one page needs no links.
  const enterprise = await restGet(s.base, s.token, `api/v3/repos/${repo.nameWithOwner}/actions/runs?per_page=10&exclude_pull_requests=true&page=1`);
  assert.equal(rels(enterprise.headers.get('link')).next, at(2, '/api/v3'));
  const whole = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=100&page=1`);
  if (n <= 100) assert.equal(whole.headers.get('link'), null);
  const run = repo.runs.find((r) => s.sim.world.jobsFor(r, r.runAttempt).length >= 2);
  const jobs = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs/${run.id}/jobs?per_page=1`);
  assert.match(jobs.headers.get('link'), /rel="next"/);
});

test('runs: newest first, paged, total_count of the whole range, required members', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const repo = busiestRepo(s.sim.world);
  const all = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=100&exclude_pull_requests=true`);
  assert.equal(all.status, 200);
  assert.equal(all.body.total_count, repo.runs.length);
  const times = all.body.workflow_runs.map((r) => Date.parse(r.created_at));
  assert.deepEqual(times, [...times].sort((a, b) => b - a));
  const run = all.body.workflow_runs[0];
  for (const key of ['id', 'name', 'node_id', 'head_branch', 'head_sha', 'path', 'run_number', 'event', 'status', 'conclusion', 'workflow_id', 'url', 'html_url', 'pull_requests', 'created_at', 'updated_at', 'actor', 'run_attempt', 'run_started_at', 'jobs_url', 'head_commit', 'repository', 'head_repository'])
    assert.ok(key in run, key);
  assert.deepEqual(run.pull_requests, []);
  for (const r of all.body.workflow_runs) if (r.status !== 'completed') assert.equal(r.conclusion, null);

  const byDefault = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
  assert.equal(byDefault.body.workflow_runs.length, Math.min(30, repo.runs.length));
  const page2 = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=10&page=2`);
  assert.deepEqual(page2.body.workflow_runs.map((r) => r.id), all.body.workflow_runs.slice(10, 20).map((r) => r.id));
  const capped = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?per_page=500`);
  assert.equal(capped.body.workflow_runs.length, Math.min(100, repo.runs.length));

  // A created range counts both its ends.
  const newest = all.body.workflow_runs[0].created_at;
  const ranged = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs?created=${newest}..${newest}&per_page=100`);
  assert.ok(ranged.body.workflow_runs.length >= 1);
  for (const r of ranged.body.workflow_runs) assert.equal(r.created_at, newest);
  assert.match(all.headers.get('x-ratelimit-remaining'), /^\d+$/);
  assert.equal(all.headers.get('x-ratelimit-resource'), 'core');
});

test('a created search serves its first 1,000 runs while total_count counts them all', async (t) => {
  const s = await startSim({ preset: 'demo' });
  t.after(() => s.close());
  const repo = busiestRepo(s.sim.world);
  assert.ok(repo.runs.length > 1000, 'the demo world has a repository with more than 1,000 runs');
  const q = `repos/${repo.nameWithOwner}/actions/runs?created=2000-01-01T00:00:00Z..2100-01-01T00:00:00Z&per_page=100`;
  const page10 = await restGet(s.base, s.token, `${q}&page=10`);
  assert.equal(page10.body.total_count, repo.runs.length);
  assert.equal(page10.body.workflow_runs.length, 100);
  const page11 = await restGet(s.base, s.token, `${q}&page=11`);
  assert.equal(page11.body.total_count, repo.runs.length);
  assert.deepEqual(page11.body.workflow_runs, []);
});

test('jobs: latest or all attempts, steps with offset times, 404 for unknown runs', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const run = s.sim.world.runs.find((r) => r.runAttempt === 2);
  assert.ok(run, 'the world has a re-run');
  const path = `repos/${run.repo.nameWithOwner}/actions/runs/${run.id}/jobs`;
  const latest = await restGet(s.base, s.token, path);
  const all = await restGet(s.base, s.token, `${path}?filter=all&per_page=100`);
  assert.equal(latest.status, 200);
  assert.ok(latest.body.jobs.every((j) => j.run_attempt === 2));
  assert.equal(all.body.total_count, 2 * latest.body.total_count);
  assert.deepEqual([...new Set(all.body.jobs.map((j) => j.run_attempt))].sort(), [1, 2]);
  const step = all.body.jobs[0].steps[0];
  assert.match(step.started_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}-08:00$/);
  for (const key of ['id', 'run_id', 'run_attempt', 'name', 'status', 'conclusion', 'created_at', 'started_at', 'completed_at', 'labels', 'runner_name', 'steps', 'html_url', 'head_sha', 'workflow_name'])
    assert.ok(key in all.body.jobs[0], key);
  const paged = await restGet(s.base, s.token, `${path}?filter=all&per_page=1&page=2`);
  assert.deepEqual(paged.body.jobs.map((j) => j.id), [all.body.jobs[1].id]);

  const cases = [
    `repos/${run.repo.nameWithOwner}/actions/runs/1/jobs`,
    `repos/acme/no-such-repo/actions/runs/${run.id}/jobs`,
    'repos/acme/no-such-repo/actions/runs',
  ];
  for (const p of cases) {
    const r = await restGet(s.base, s.token, p);
    assert.equal(r.status, 404, p);
    assert.equal(r.body.message, 'Not Found');
    assert.match(r.body.documentation_url, /^https:\/\/docs\.github\.com\/rest\/actions/);
  }
  const bad = await restGet(s.base, s.token, `${path}?filter=some`);
  assert.equal(bad.status, 422);
});

test('each Actions request costs one core request; a remaining fault can aim at REST alone', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const repo = busiestRepo(s.sim.world);
  const first = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
  const second = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
  assert.equal(Number(first.headers.get('x-ratelimit-remaining')) - 1, Number(second.headers.get('x-ratelimit-remaining')));

  await control(s.base, 'faults', { remaining: 120, resource: 'rest' });
  const low = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
  assert.equal(low.headers.get('x-ratelimit-remaining'), '119');
  const gql = await graphql(s.base, s.token, Q.profile);
  assert.ok(Number(gql.headers.get('x-ratelimit-remaining')) > 4000);

  await control(s.base, 'faults', { remaining: 0, resource: 'rest' });
  const spent = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
  assert.equal(spent.status, 403);
  assert.match(spent.body.message, /rate limit/);
  await control(s.base, 'faults', { remaining: 5000, resource: 'rest' });
  for (const status of [404, 410, 451]) {
    await control(s.base, 'faults', { status, count: 1, path: `/repos/${repo.nameWithOwner}/actions/runs` });
    const failed = await restGet(s.base, s.token, `repos/${repo.nameWithOwner}/actions/runs`);
    assert.equal(failed.status, status);
  }
  const refused = await control(s.base, 'faults', { remaining: 1, resource: 'search' });
  assert.notEqual(refused.status, 200);
});

test('the Actions repositories page validates in both owner forms', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  for (const personal of [false, true]) {
    const login = personal ? s.sim.world.viewerLogin : 'acme';
    const r = await graphql(s.base, s.token, Q.actionsRepositories(personal), { login });
    assert.equal(r.status, 200);
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    const nodes = r.body.data.organization.repositories.nodes;
    assert.ok(nodes.length > 0);
    assert.ok('defaultBranchRef' in nodes[0] && 'pushedAt' in nodes[0]);
  }
});

test('the large world has a repository past the 1,000-run search cap in a 62-day window', () => {
  const { buildWorld } = require('../src/world');
  const world = buildWorld({ preset: 'large', seed: 1, now: Date.parse('2025-06-02T10:00:00Z') });
  const since = world.now - 62 * 24 * 3600 * 1000;
  const counts = new Map();
  for (const run of world.runs) if (run.createdAt >= since) counts.set(run.repo, (counts.get(run.repo) || 0) + 1);
  assert.ok(Math.max(...counts.values()) > 1000, String(Math.max(...counts.values())));
});
