'use strict';
// Harness repositories: git objects (blobs, trees as path maps, commits) and branches, enough
// for the recursive tree listing, `object(expression:)` reads, branch heads and
// `createCommitOnBranch`. acme gets one harness of team documents and `.dovrin/*.json` files.

const crypto = require('crypto');

const { teamDateFiles } = require('./teamDates');

function sha1(text) {
  return crypto.createHash('sha1').update(text).digest('hex');
}

// Git's own blob id: "blob <byte length>\0" followed by the bytes.
function blobSha(text) {
  const bytes = Buffer.from(text, 'utf8');
  return crypto.createHash('sha1').update(Buffer.concat([Buffer.from(`blob ${bytes.length}\0`), bytes])).digest('hex');
}

class GitStore {
  constructor() {
    this.blobs = new Map(); // sha -> text
    this.commits = new Map(); // oid -> { oid, files: Map(path -> blob sha), parent, message, committedAt }
    this.branches = new Map(); // name -> commit oid
  }

  // Makes a commit of `files` (path -> text, null deletes) on top of `parent` (none: an empty tree).
  commit(parent, files, message, at) {
    const base = parent ? this.commits.get(parent).files : new Map();
    const next = new Map(base);
    for (const [path, text] of Object.entries(files)) {
      if (text === null || text === undefined) next.delete(path);
      else {
        const sha = blobSha(text);
        this.blobs.set(sha, text);
        next.set(path, sha);
      }
    }
    const listing = [...next.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([p, s]) => `${s} ${p}`).join('\n');
    const oid = sha1(`tree ${sha1(listing)}\nparent ${parent || ''}\n${at}\n${message}`);
    this.commits.set(oid, { oid, files: next, parent: parent || null, message, committedAt: at });
    return oid;
  }

  // A commit by its id or a branch by its name.
  resolve(revision) {
    if (this.commits.has(revision)) return this.commits.get(revision);
    const head = this.branches.get(revision);
    return head ? this.commits.get(head) : null;
  }

  // The folders and files of a commit in git's tree order, folders as "tree" entries.
  treeEntries(commit, recursive) {
    const entries = new Map();
    for (const [path, sha] of commit.files) {
      const parts = path.split('/');
      for (let i = 1; i < parts.length; i++) {
        const folder = parts.slice(0, i).join('/');
        if (!entries.has(folder)) entries.set(folder, { path: folder, mode: '040000', type: 'tree', sha: sha1(`tree:${commit.oid}:${folder}`) });
      }
      entries.set(path, { path, mode: '100644', type: 'blob', sha, size: Buffer.byteLength(this.blobs.get(sha), 'utf8') });
    }
    const list = [...entries.values()].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
    return recursive ? list : list.filter((e) => !e.path.includes('/'));
  }
}

// The team's documents: every kind, front matter with its quirks, checklists and issue references.
function acmeDocuments(org) {
  const repo = org.repos.length ? org.repos[0].nameWithOwner : `${org.login}/app`;
  return {
    'README.md': '# acme harness\n\nPlans, requirements, findings, skills and prompts of the acme team.\n',
    'plans/_template.md': '---\nstatus: draft\n---\n# Plan template\n',
    'plans/2025-05-01-search-rollout.md': `---\nstatus: in-progress\nsummary: Roll the new search out to every team\nowner: mara\nissues:\n  - ${repo}#12\n  - PRD-4\ndomains: [search, web]\n---\n# Search rollout\n\nTracks ${repo}#12 and #14.\n\n- [x] Index the archive\n- [x] Ship the query parser\n- [ ] Turn it on for everyone\n`,
    'plans/2025-06-10-billing-cleanup.md': `---\nstatus: "**Done**"\ndescription: >\n  Remove the old invoices table\n  and its jobs.\n---\n# Billing cleanup\n\n| Field | Value |\n|---|---|\n| Issue | ${repo}#31 |\n\n- [x] Drop the table\n- [x] Remove the nightly job\n`,
    'requirements/billing/invoices.md': `---\nstatus: Not started\nsummary: Invoices carry the customer's tax number\nrequirement: REQ-7\ntouches:\n  - 'billing/*'\n  - "api/invoices"\n---\n# Invoices\n\nSee PRD-7 and ${repo}/issues/40.\n`,
    'requirements/search.md': `---\ntype: requirement\nstatus: blocked: waiting on review\nsummary: Search answers within a second\ndepends-on: [requirements/billing/invoices.md]\n---\n# Search\n\n- [ ] p95 under one second\n`,
    'requirements/billing/plans/2025-04-02-tax-numbers.md': '---\nstatus: complete\nsummary: Collect tax numbers at sign-up\n---\n# Tax numbers\n',
    'findings/2025-05-20/slow-queries.md': `---\nstatus: won't fix\nsummary: Three queries dominate the database time\n---\n# Slow queries\n\nFound while working on ${repo}#12.\n`,
    'findings/flaky-login.md': '# Flaky login\n\n| Status | Investigating |\n|---|---|\n\nNo front matter here.\n',
    'skills/review/SKILL.md': '---\nsummary: How we review pull requests\ndomains: []\n---\n# Review\n\n- [ ] Read the description first\n',
    'skills/release.md': '---\nsummary: |\n  Cut a release\n  and announce it\n---\n# Release\n',
    'prompts/standup.md': '---\nsummary: The stand-up summary prompt\nowner: mara\n---\n# Stand-up\n\nSummarise yesterday for the team.\n',
    '.dovrin/views.json': '{\n  "views": []\n}\n',
    '.dovrin/goals.json': '{\n  "goals": {\n    "cycleTimeHours": 48\n  }\n}\n',
    '.dovrin/notes.md': 'Not team data: only JSON files are.\n',
  };
}

// A repository record the rest of the world can answer for (no issues, pull requests or runs),
// reachable by name but kept out of its owner's repository list.
// `files` none: an empty repository (no branch yet). `extra` may give a description, privacy and
// the first commit's message.
function harnessRepository(world, owner, name, files, at, extra = {}) {
  const repo = {
    __typename: 'Repository',
    id: world.ids.node('R', 'kgDO', `repo:${owner.login}/${name}`),
    databaseId: world.ids.database('repo', `repo:${owner.login}/${name}`),
    owner,
    name,
    nameWithOwner: `${owner.login}/${name}`,
    description: extra.description !== undefined ? extra.description : 'Team documents and shared settings',
    isArchived: false,
    isPrivate: extra.isPrivate !== undefined ? extra.isPrivate : true,
    language: 'Markdown',
    weight: 1,
    defaultBranch: 'main',
    createdAt: at,
    pushedAt: at,
    updatedAt: at,
    archivedAt: null,
    labels: [],
    milestones: [],
    issues: [],
    pulls: [],
    workflows: [],
    counter: 0,
    git: new GitStore(),
  };
  if (files) {
    const head = repo.git.commit(null, files, extra.message || 'Harness layout, from Dovrin', at);
    repo.git.branches.set('main', head);
  }
  world.addNode(repo);
  world.repos.set(repo.nameWithOwner.toLowerCase(), repo);
  return repo;
}

// A team-data file as Dovrin writes one: keys in ascending order, two spaces of indent, " : ".
function teamFileText(value) {
  const write = (v, depth) => {
    const pad = '  '.repeat(depth + 1);
    if (Array.isArray(v)) return v.length ? `[\n${v.map((e) => pad + write(e, depth + 1)).join(',\n')}\n${'  '.repeat(depth)}]` : '[]';
    if (v && typeof v === 'object') {
      const keys = Object.keys(v).sort();
      return keys.length ? `{\n${keys.map((k) => `${pad}${JSON.stringify(k)} : ${write(v[k], depth + 1)}`).join(',\n')}\n${'  '.repeat(depth)}}` : '{}';
    }
    return JSON.stringify(v);
  };
  return `${write(value, 0)}\n`;
}

// The demo world's team data for the delivery pages: the goals in their stored form (the
// organisation's cycle time and PRs merged, and one team's cycle time) and someone's time off in
// the coming week. Other worlds keep the harness as it was.
function demoTeamData(world, org) {
  const files = {};
  const team = org.teams.length ? org.teams[0].slug : 'platform';
  files['.dovrin/goals.json'] = teamFileText({ org: { cycleTimeHours: 48, mergedPerWeek: 10 }, teams: { [team]: { cycleTimeHours: 36 } } });
  const members = org.members.map((m) => m.login).filter((login) => login !== 'mara' && login !== world.viewerLogin);
  const who = members.length ? members[members.length - 1] : 'dev1';
  const day = (offset) => new Date(world.now + offset * 86400000).toISOString().slice(0, 10);
  files[`.dovrin/people/${who}.json`] = teamFileText({
    absences: [{ id: '6F1C1A3E-0000-4000-8000-00000000D001', kind: 'Holiday', start: day(2), end: day(3), note: 'Long weekend' }],
  });
  return files;
}

// The saved field views on board 1 of the demo and large worlds: a board by Status with Priority
// lanes, and a grid of Status by assignee. Field views are the user's own, so without these the
// large world would have none for the page walk to open. The file holds the views' list as the
// program stores it.
function demoViews() {
  const status = { field: { _0: 'Status' } };
  const view = (id, name, dimensions, layout) => ({
    id, name, projectNumber: 1, dimensions, filters: [], state: 'Open', layout, measure: 'Count',
    sort: { by: { created: {} }, descending: true }, groupOrder: 'Board order', shownFields: [{ assignee: {} }],
  });
  return {
    '.dovrin/views.json': `${JSON.stringify([
      view('6F1C1A3E-0000-4000-8000-0000000000B1', 'Board by status', [status, { field: { _0: 'Priority' } }], 'Board'),
      view('6F1C1A3E-0000-4000-8000-0000000000B2', 'Status by assignee', [status, { assignee: {} }], 'Grid'),
    ], null, 2)}\n`,
  };
}

// The demo's issue workflow: board 1 is the board issues move across (triage, committed dates).
// The file holds the workflow as the program stores it.
function demoWorkflow() {
  return { '.dovrin/workflow.json': teamFileText({ projectNumber: 1, inProgressStatuses: ['In Progress'], fallBackToPullRequests: true }) };
}

function addHarnesses(world) {
  const org = world.organization('acme');
  if (!org) return;
  const documents = acmeDocuments(org);
  if (world.presetName === 'demo') Object.assign(documents, demoTeamData(world, org), demoViews(), demoWorkflow());
  if (world.presetName === 'large') Object.assign(documents, demoViews());
  Object.assign(documents, teamDateFiles(world, org));
  harnessRepository(world, org, 'harness', documents, world.now - 30 * 86400000);
  // A second, nearly empty harness: where the team's data can be copied to.
  harnessRepository(world, org, 'harness-next', { 'README.md': '# acme harness, next\n' }, world.now - 86400000);
}

module.exports = { addHarnesses, harnessRepository, GitStore, blobSha };
