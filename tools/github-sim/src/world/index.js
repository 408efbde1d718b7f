'use strict';
// The world: every user, organisation, team, repository, issue, pull request, board and
// Actions run the simulator serves, with the indexes that requests need.

const { Random } = require('../random');
const { DAY, MINUTE } = require('../time');
const { IdMaker } = require('./ids');
const { PRESETS } = require('./presets');
const gen = require('./generate');
const { generateBoards } = require('./boards');
const { generateActions, jobsFor } = require('./actions');
const { addHarnesses } = require('./harness');
const { addHarnessLibrary } = require('./harnessLibrary');
const { decorateSessionPull } = require('./sessionPull');
const { decorateWatchPulls } = require('./watchPulls');
const { decorateReviewPulls } = require('./reviewPulls');
const { addRecentClosures } = require('./recentClosures');
const { addInvestmentField } = require('./investmentField');
const { addBoardCheckIssues, addCommittedDates } = require('./boardDemoData');
const { endOfDay, hideAfter } = require('./present');

class World {
  constructor({ seed, preset, now, teamDates = false, harnessLibrary = false, boardChecks = false, committedDates = false }) {
    this.seed = seed >>> 0;
    this.teamDates = teamDates;
    this.harnessLibrary = harnessLibrary;
    this.boardChecks = boardChecks;
    this.committedDates = committedDates;
    this.presetName = preset;
    this.preset = PRESETS[preset];
    if (!this.preset) throw new Error(`unknown preset "${preset}" (known: ${Object.keys(PRESETS).join(', ')})`);
    // Made as of the end of the day; the present is set once the world is made.
    this.present = Math.floor(now / 1000) * 1000;
    this.now = endOfDay(this.present);
    this.presetDays = this.preset.days;
    this.ids = new IdMaker(this.seed);
    this.nodes = new Map();
    this.users = new Map();
    this.bots = new Map();
    this.orgs = new Map();
    this.repos = new Map();
    this.issues = [];
    this.pulls = [];
    this.runs = [];
    this.runsById = new Map();
    this.viewerLogin = this.preset.viewer;
  }

  addNode(obj) {
    this.nodes.set(obj.id, obj);
  }

  node(id) {
    return this.nodes.get(id) || null;
  }

  user(login) {
    if (!login) return null;
    return this.users.get(login) || null;
  }

  // An actor by login: a user, or a bot (dependabot).
  actor(login) {
    if (!login) return null;
    return this.users.get(login) || this.bots.get(login) || null;
  }

  // An owner of repositories: an organisation or a user with repositories.
  owner(login) {
    if (!login) return null;
    const lower = login.toLowerCase();
    for (const o of this.orgs.values()) if (o.login.toLowerCase() === lower) return o;
    for (const u of this.users.values()) if (u.login.toLowerCase() === lower) return u;
    return null;
  }

  organization(login) {
    if (!login) return null;
    const lower = login.toLowerCase();
    for (const o of this.orgs.values()) if (o.login.toLowerCase() === lower) return o;
    return null;
  }

  repository(owner, name) {
    return this.repos.get(`${owner}/${name}`.toLowerCase()) || null;
  }

  // Organisations a user belongs to, in the order they were made.
  organizationsOf(login) {
    return [...this.orgs.values()].filter((o) => o.members.some((m) => m.login === login));
  }

  teamsOf(login) {
    const out = [];
    for (const o of this.orgs.values()) for (const t of o.teams) if (t.members.includes(login)) out.push(t);
    return out;
  }

  jobsFor(run, attempt) {
    return jobsFor(this, run, attempt);
  }
}

function buildWorld({ seed = 1, preset = 'demo', now = Date.now(), teamDates = false, harnessLibrary = false, boardChecks = false, committedDates = false } = {}) {
  const world = new World({ seed, preset, now, teamDates, harnessLibrary, boardChecks, committedDates });
  const p = world.preset;
  const root = new Random(world.seed);
  const span = p.days * DAY;

  const { org, people, activity, viewer } = gen.generatePeople(world, p, root.fork('people'));
  gen.generateTeams(world, p, org, people, root.fork('teams'));
  gen.generateRepos(world, p, org, root.fork('repos'));
  gen.generateIssueTypes(world, org);

  const orgRepos = org.repos;
  world.issues = gen.generateIssues(world, org, p.issues, gen.repoPicker(orgRepos), activity, root.fork('issues'), span);
  world.pulls = gen.generatePulls(world, org, p.pulls, gen.repoPicker(orgRepos), activity, org.teams, root.fork('pulls'), span);

  // The personal account: a few repositories of the viewer's own, worked on by the viewer alone.
  viewer.repos = [];
  viewer.boards = [];
  const personalRng = root.fork('personal');
  const personalNames = ['dotfiles', 'side-project', 'notes'];
  for (let i = 0; i < p.personal.repos; i++) {
    gen.makeRepo(world, viewer, { name: personalNames[i % personalNames.length], description: 'Personal project', weight: 1, isPrivate: false, language: 'Shell' }, personalRng);
  }
  const solo = [[viewer.login, 1]];
  world.issues.push(...gen.generateIssues(world, viewer, p.personal.issues, gen.repoPicker(viewer.repos), solo, personalRng.fork('issues'), span));
  world.pulls.push(...gen.generatePulls(world, viewer, p.personal.pulls, gen.repoPicker(viewer.repos), solo, [], personalRng.fork('pulls'), span));

  const allRepos = [...world.repos.values()];
  gen.linkPullsToIssues(world, allRepos, root.fork('links'));
  gen.generateEpics(world, orgRepos, org, activity, root.fork('epics'));
  gen.linkPullsToSubIssues(world, orgRepos, root.fork('epicPulls'));
  for (const repo of allRepos) gen.numberItems(repo);
  generateBoards(world, org, p.boards, activity, root.fork('boards'));
  for (const item of world.issues) {
    if (item.state === 'CLOSED' && !item.timeline.some((e) => e.__typename === 'ClosedEvent' && e.createdAt >= item.closedAt)) {
      item.timeline.push({ __typename: 'ClosedEvent', id: world.ids.node('CE', 'kwDO', world.ids.nth(`${item.id}/ClosedEvent`)), createdAt: item.closedAt, actor: item.assignees[0] || item.author, stateReason: item.stateReason, subject: item, closer: item.closedBy.find((pr) => pr.mergedAt === item.closedAt) || null });
    }
  }
  for (const item of world.issues) gen.finishItem(item);
  for (const item of world.pulls) gen.finishItem(item);
  for (const item of world.issues) world.addNode(item);
  for (const item of world.pulls) world.addNode(item);
  for (const repo of allRepos) {
    let pushed = repo.createdAt;
    for (const pr of repo.pulls) if (pr.mergedAt && pr.mergedAt > pushed) pushed = pr.mergedAt;
    repo.pushedAt = Math.min(pushed, world.now - MINUTE);
    repo.updatedAt = repo.pushedAt;
  }
  generateActions(world, [org, viewer], p.runs, activity, root.fork('actions'));
  addHarnesses(world);
  decorateSessionPull(world);
  decorateWatchPulls(world);
  decorateReviewPulls(world);
  addHarnessLibrary(world);
  addRecentClosures(world);
  addInvestmentField(world);
  // Last, so that what the flags add shifts nothing else.
  addBoardCheckIssues(world);
  addCommittedDates(world);
  hideAfter(world, world.present);
  return world;
}

module.exports = { buildWorld, World, PRESETS };
