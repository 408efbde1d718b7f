'use strict';
// Actions: workflows per repository and their runs. Runs are kept compact; the jobs and steps
// of a run (and of its earlier attempts) are built on demand from the run's id, so a world of
// a hundred thousand runs stays cheap to build.

const { Random, hashSeed } = require('../random');
const { DAY, HOUR, MINUTE, SECOND } = require('../time');

const WORKFLOWS = [
  { name: 'CI', file: 'ci.yml', share: 60, events: [['pull_request', 6], ['push', 4]], jobs: ['lint', 'build', 'test (ubuntu-latest)', 'test (macos-latest)'], minutes: 8 },
  { name: 'Deploy', file: 'deploy.yml', share: 15, events: [['push', 8], ['workflow_dispatch', 2]], jobs: ['build-image', 'deploy-staging', 'deploy-production'], minutes: 12 },
  { name: 'Nightly', file: 'nightly.yml', share: 15, events: [['schedule', 1]], jobs: ['integration', 'e2e'], minutes: 25 },
  { name: 'CodeQL', file: 'codeql.yml', share: 10, events: [['schedule', 1], ['pull_request', 1]], jobs: ['analyze'], minutes: 6 },
];

const STEPS = {
  default: ['Set up job', 'Checkout', 'Set up toolchain', 'Restore cache', 'Install dependencies', 'Run', 'Post Restore cache', 'Post Checkout', 'Complete job'],
};

function generateActions(world, owners, total, activity, rng) {
  const repos = [];
  for (const owner of owners) for (const r of owner.repos) if (!r.isArchived) repos.push(r);
  let workflowId = 50000000;
  for (const repo of repos) {
    for (const shape of WORKFLOWS) {
      if (shape.name === 'CodeQL' && repo.weight < 3) continue;
      workflowId += 1;
      repo.workflows.push({
        id: workflowId, nodeId: world.ids.node('W', 'kwDO', `${repo.id}/workflow/${shape.file}`), name: shape.name, path: `.github/workflows/${shape.file}`,
        state: 'active', createdAt: repo.createdAt + DAY, updatedAt: repo.createdAt + 30 * DAY, repo, shape,
      });
    }
  }
  const busiest = repos.reduce((a, r) => (!a || r.weight > a.weight ? r : a), null);
  const times = world.preset.busiestRunsTimes || 1;
  const weights = repos.map((r) => [r, r === busiest ? r.weight * times : r.weight]);
  const logins = activity.map(([l]) => l);
  const runs = [];
  const span = world.presetDays * DAY;
  for (let i = 0; i < total; i++) {
    const own = rng.fork(i);
    const repo = own.weighted(weights);
    const wf = own.weighted(repo.workflows.map((w) => [w, w.shape.share]));
    const event = own.weighted(wf.shape.events);
    const createdAt = Math.floor((world.now - own.float() * span) / 1000) * 1000;
    const duration = Math.max(20 * SECOND, own.logNormal(wf.shape.minutes * MINUTE, 0.5));
    const queued = own.int(2, 40) * SECOND;
    // How it ends, whenever that is: the world is made as of the end of its day, and what the
    // present shows of a run (queued, in progress or done) is settled against the clock after.
    const conclusion = own.weighted([['success', 82], ['failure', 11], ['cancelled', 4], ['skipped', 2], ['timed_out', 1]]);
    const attempt = conclusion === 'success' && own.chance(0.06) ? 2 : conclusion === 'failure' && own.chance(0.1) ? 2 : 1;
    const pulls = event === 'pull_request' ? repo.pulls.filter((p) => p.createdAt <= createdAt && (!p.closedAt || p.closedAt >= createdAt)) : [];
    const pr = pulls.length ? pulls[Math.floor(own.float() * pulls.length)] : null;
    const endAt = createdAt + queued + Math.round(duration / 1000) * 1000;
    runs.push({
      id: 0, workflow: wf, repo, runNumber: 0, runAttempt: attempt, event, status: 'completed', conclusion,
      headBranch: pr ? pr.headRefName : event === 'schedule' ? repo.defaultBranch : own.chance(0.7) ? repo.defaultBranch : `${own.pick(logins)}/work`,
      headSha: own.hex(40), actor: event === 'schedule' ? logins[0] : pr ? (pr.authorIsBot ? logins[0] : pr.author) : own.pick(logins),
      createdAt, startedAt: createdAt + queued, updatedAt: endAt, endAt, finalConclusion: conclusion, finalAttempt: attempt,
      pullRequest: pr,
    });
  }
  runs.sort((a, b) => a.createdAt - b.createdAt);
  // Run ids grow with time, as GitHub's do, and come from when a run was made, not from how
  // many were made before it: a run held back or added elsewhere moves no other id. Two runs of
  // one second take the next free id in turn.
  const first = world.now - span;
  let last = 0;
  const numbers = new Map();
  for (const run of runs) {
    const runId = Math.max(last + 1, 9000000000 + Math.floor((run.createdAt - first) / 1000) * 4);
    last = runId;
    run.id = runId;
    const n = (numbers.get(run.workflow.id) || 0) + 1;
    numbers.set(run.workflow.id, n);
    run.runNumber = n;
    (run.repo.runs || (run.repo.runs = [])).push(run);
  }
  world.runs = runs;
  world.runsById = new Map(runs.map((r) => [r.id, r]));
}

// What the present shows of the runs made as of the end of the day: those not made yet held
// back, those not started queued, those not finished in progress. Every world has work under
// way, as an active organisation does: its newest run still waits for a runner and the one before
// it still runs. A run's id and creation time never change, as on GitHub: a world made later in
// the day shows the same runs made at the same moments, further on.
function settleRuns(world, now) {
  const runs = world.runs.filter((r) => r.createdAt <= now);
  if (world.heldBack) world.heldBack.runs = world.runs.filter((r) => r.createdAt > now);
  for (const run of runs) {
    const status = run.startedAt > now ? 'queued' : run.endAt > now ? 'in_progress' : 'completed';
    Object.assign(run, {
      status, conclusion: status === 'completed' ? run.finalConclusion : null, runAttempt: run.finalAttempt,
      updatedAt: status === 'completed' ? run.endAt : status === 'queued' ? run.createdAt : now,
    });
  }
  const n = runs.length;
  const waiting = n >= 2 ? runs[n - 1] : null;
  const running = n >= 2 ? runs[n - 2] : runs[0] || null;
  if (waiting) Object.assign(waiting, { status: 'queued', conclusion: null, runAttempt: 1, startedAt: waiting.createdAt, updatedAt: waiting.createdAt });
  if (running) {
    Object.assign(running, { status: 'in_progress', conclusion: null, runAttempt: 1, startedAt: Math.min(running.createdAt + 15 * SECOND, now), updatedAt: now });
  }
  const kept = new Set(runs);
  for (const repo of new Set(world.runs.map((r) => r.repo))) repo.runs = repo.runs.filter((r) => kept.has(r));
  world.runs = runs;
  world.runsById = new Map(runs.map((r) => [r.id, r]));
}

// The jobs of one attempt of a run, with their steps. Deterministic per run and attempt.
function jobsFor(world, run, attempt = run.runAttempt) {
  const rng = new Random(hashSeed(world.seed, `jobs:${run.id}:${attempt}`));
  const final = attempt === run.runAttempt;
  const names = run.workflow.shape.jobs;
  const jobs = [];
  let failedOne = false;
  const conclusion = final ? run.conclusion : 'failure';
  const status = final ? run.status : 'completed';
  const runStart = final ? run.startedAt : run.startedAt - (run.runAttempt - attempt) * HOUR;
  const runEnd = final ? run.updatedAt : runStart + (run.updatedAt - run.startedAt);
  names.forEach((name, k) => {
    const start = runStart + k * rng.int(0, 20) * SECOND;
    const end = Math.max(start + 10 * SECOND, Math.min(runEnd, start + (runEnd - runStart) * (0.5 + rng.float() / 2)));
    let jobConclusion = conclusion;
    if (conclusion === 'failure') {
      jobConclusion = !failedOne && (k === names.length - 1 || rng.chance(0.5)) ? 'failure' : 'success';
      if (jobConclusion === 'failure') failedOne = true;
    }
    const jobStatus = status === 'completed' ? 'completed' : k === 0 ? 'in_progress' : 'queued';
    const steps = [];
    let t = start;
    const stepNames = STEPS.default;
    const stepSpan = (end - start) / stepNames.length;
    let broke = false;
    stepNames.forEach((sn, s) => {
      const stepEnd = Math.round((t + stepSpan * (0.5 + rng.float())) / 1000) * 1000;
      let sc = jobStatus === 'completed' ? 'success' : null;
      if (broke) sc = 'skipped';
      if (jobConclusion === 'failure' && sn === 'Run') {
        sc = 'failure';
        broke = true;
      }
      if (jobConclusion === 'cancelled' && sn === 'Run') sc = 'cancelled';
      steps.push({
        name: sn === 'Run' ? `Run ${name.split(' ')[0]}` : sn, status: jobStatus === 'completed' ? 'completed' : s === 0 ? 'in_progress' : 'queued',
        conclusion: sc, number: s + 1, startedAt: Math.round(t / 1000) * 1000, completedAt: jobStatus === 'completed' ? Math.min(stepEnd, end) : null,
      });
      t = Math.min(stepEnd, end);
    });
    jobs.push({
      id: run.id * 100 + (attempt - 1) * 10 + k, run, attempt, name, status: jobStatus,
      conclusion: jobStatus === 'completed' ? jobConclusion : null, startedAt: start, completedAt: jobStatus === 'completed' ? end : null,
      createdAt: runStart, steps, runnerName: `GitHub Actions ${rng.int(1, 400)}`, labels: [name.includes('macos') ? 'macos-latest' : 'ubuntu-latest'],
    });
  });
  return jobs;
}

module.exports = { generateActions, settleRuns, jobsFor, WORKFLOWS };
