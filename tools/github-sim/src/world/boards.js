'use strict';
// ProjectV2 boards: fields of every kind, saved views, and items whose Status history also
// appears on each issue's timeline as status-change events.

const { DAY, HOUR, MINUTE, isoDate } = require('../time');

const BUILT_IN = [
  ['Title', 'TITLE'], ['Assignees', 'ASSIGNEES'], ['Labels', 'LABELS'], ['Linked pull requests', 'LINKED_PULL_REQUESTS'],
  ['Milestone', 'MILESTONE'], ['Repository', 'REPOSITORY'], ['Reviewers', 'REVIEWERS'], ['Parent issue', 'PARENT_ISSUE'],
  ['Sub-issues progress', 'SUB_ISSUES_PROGRESS'],
];

const BOARD_KINDS = [
  {
    title: 'Engineering Roadmap', description: 'What the whole team is working on, by quarter',
    status: ['Todo', 'In Progress', 'In Review', 'Done'], flow: ['Todo', 'In Progress', 'In Review', 'Done'],
    selects: { Priority: ['P0', 'P1', 'P2', 'P3'], Size: ['XS', 'S', 'M', 'L', 'XL'] },
    number: 'Estimate', date: 'Target date', text: 'Notes', iteration: 'Sprint', teamField: true,
    views: [['Board', 'BOARD_LAYOUT', ''], ['All items', 'TABLE_LAYOUT', ''], ['Roadmap', 'ROADMAP_LAYOUT', 'is:issue'], ['My items', 'TABLE_LAYOUT', 'assignee:@me is:open']],
    share: 0.45,
  },
  {
    title: 'Platform Sprint', description: 'Two-week sprints of the platform team',
    status: ['Backlog', 'Ready', 'In Progress', 'In Review', 'Done'], flow: ['Ready', 'In Progress', 'In Review', 'Done'],
    selects: { Type: ['Feature', 'Bug', 'Chore'] }, number: 'Points', iteration: 'Iteration',
    views: [['Current sprint', 'BOARD_LAYOUT', 'iteration:@current'], ['Backlog', 'TABLE_LAYOUT', 'status:Backlog']],
    share: 0.3,
  },
  {
    title: 'Bug Triage', description: 'Incoming bugs until they are fixed or closed',
    status: ['New', 'Triaged', 'In Progress', 'Fixed', "Won't fix"], flow: ['New', 'In Progress', null, 'Fixed'],
    selects: { Severity: ['Critical', 'Major', 'Minor'] }, date: 'Reported on',
    views: [['Triage', 'TABLE_LAYOUT', 'status:New'], ['By severity', 'BOARD_LAYOUT', '']],
    share: 0.6, bugsOnly: true,
  },
];

const COLORS = ['GRAY', 'BLUE', 'YELLOW', 'ORANGE', 'GREEN', 'PURPLE', 'PINK', 'RED'];

function option(world, rng, name, i) {
  return { id: rng.hex(8), name, color: COLORS[i % COLORS.length], description: '' };
}

function makeField(world, board, name, dataType, extra) {
  const typename = dataType === 'SINGLE_SELECT' ? 'ProjectV2SingleSelectField' : dataType === 'ITERATION' ? 'ProjectV2IterationField' : 'ProjectV2Field';
  const prefix = dataType === 'SINGLE_SELECT' ? 'PVTSSF' : dataType === 'ITERATION' ? 'PVTIF' : 'PVTF';
  const field = Object.assign({ __typename: typename, id: world.ids.node(prefix, 'lADO', `${board.id}/field/${name}`), databaseId: world.ids.database('field', `${board.id}/field/${name}`), name, dataType, project: board, createdAt: board.createdAt, updatedAt: board.createdAt }, extra || {});
  world.addNode(field);
  board.fields.push(field);
  return field;
}

function iterations(world, rng, board) {
  // Two-week iterations on Mondays from the board's start to six weeks ahead.
  const monday = (t) => {
    const d = Math.floor(t / DAY) * DAY;
    const wd = (new Date(d).getUTCDay() + 6) % 7;
    return d - wd * DAY;
  };
  const list = [];
  let start = monday(board.createdAt);
  let n = 1;
  while (start < world.now + 42 * DAY) {
    list.push({ id: rng.hex(8), title: `Sprint ${n}`, startDate: isoDate(start), start, duration: 14 });
    start += 14 * DAY;
    n += 1;
  }
  return {
    duration: 14, startDay: 1,
    iterations: list.filter((it) => it.start + 14 * DAY > world.now),
    completedIterations: list.filter((it) => it.start + 14 * DAY <= world.now).reverse(),
    all: list,
  };
}

// The statuses an item has passed through, from its state: open and untouched, assigned,
// with an open pull request, or closed.
function statusPath(item, flow) {
  const [first, inProgress, inReview, done] = flow;
  const hasPR = item.__typename === 'PullRequest' || (item.closedBy || []).length > 0;
  if (item.state === 'CLOSED' || item.state === 'MERGED') return [first, inProgress].concat(hasPR && inReview ? [inReview] : [], [done]);
  if (hasPR && inReview && (item.__typename === 'PullRequest' || item.closedBy.some((p) => p.state === 'OPEN'))) return [first, inProgress, inReview];
  if (item.assignees.length) return [first, inProgress];
  return [first];
}

// Puts an issue or pull request on a board: a new item with every field empty, added at `at` by
// `creator` (a login).
function addItem(world, board, content, at, creator) {
  const id = world.ids.node('PVTI', 'lADO', `${board.id}/item/${content.id}`);
  const item = {
    __typename: 'ProjectV2Item', id, databaseId: world.ids.database('item', id), project: board,
    content, type: content.__typename === 'Issue' ? 'ISSUE' : 'PULL_REQUEST', values: new Map(),
    createdAt: at, updatedAt: at, isArchived: false, creator,
  };
  world.addNode(item);
  board.items.push(item);
  content.projectItems.push(item);
  return item;
}

function generateBoards(world, owner, count, activity, boardsRng) {
  const repos = owner.repos.filter((r) => !r.isArchived);
  const plans = [];
  for (let i = 0; i < count; i++) {
    const base = BOARD_KINDS[i % BOARD_KINDS.length];
    plans.push(i < BOARD_KINDS.length ? base : Object.assign({}, base, { title: `${base.title} ${Math.floor(i / BOARD_KINDS.length) + 1}`, share: base.share / 3 }));
  }
  plans.forEach((plan, i) => {
    const rng = boardsRng.fork(i);
    const boardIdentity = `board:${owner.login}:${i + 1}`;
    const createdAt = world.now - rng.int(300, 380) * DAY;
    const board = {
      __typename: 'ProjectV2', id: world.ids.node('PVT', 'kwDO', boardIdentity), databaseId: world.ids.database('project', boardIdentity), number: i + 1,
      title: plan.title, shortDescription: plan.description, readme: `# ${plan.title}\n\n${plan.description}.`,
      closed: false, public: false, owner, creator: activity[0][0], createdAt, updatedAt: world.now - rng.int(0, 3) * DAY,
      fields: [], views: [], items: [], flow: plan.flow,
    };
    world.addNode(board);
    owner.boards.push(board);
    const statusNames = plan.status;
    for (const [name, type] of BUILT_IN) makeField(world, board, name, type);
    const fStatus = makeField(world, board, 'Status', 'SINGLE_SELECT', { options: statusNames.map((n, k) => option(world, rng, n, k)) });
    const selects = {};
    for (const [name, values] of Object.entries(plan.selects || {})) selects[name] = makeField(world, board, name, 'SINGLE_SELECT', { options: values.map((n, k) => option(world, rng, n, k + 3)) });
    const fTeam = plan.teamField && owner.teams && owner.teams.length ? makeField(world, board, 'Team', 'SINGLE_SELECT', { options: owner.teams.slice(0, 8).map((t, k) => option(world, rng, t.name, k)) }) : null;
    const fNumber = plan.number ? makeField(world, board, plan.number, 'NUMBER') : null;
    const fDate = plan.date ? makeField(world, board, plan.date, 'DATE') : null;
    const fText = plan.text ? makeField(world, board, plan.text, 'TEXT') : null;
    const fIter = plan.iteration ? makeField(world, board, plan.iteration, 'ITERATION', { configuration: iterations(world, rng, board) }) : null;

    plan.views.forEach(([name, layout, filter], k) => {
      const visible = board.fields.filter((f) => ['TITLE', 'ASSIGNEES', 'SINGLE_SELECT', 'NUMBER', 'ITERATION'].includes(f.dataType)).map((f) => f.id);
      const view = {
        __typename: 'ProjectV2View', id: world.ids.node('PVTV', 'lADO', `${board.id}/view/${k + 1}`), databaseId: world.ids.database('view', `${board.id}/view/${k + 1}`), number: k + 1, name, layout, filter,
        project: board, fields: visible, groupBy: layout === 'TABLE_LAYOUT' && k > 0 ? [fStatus.id] : [],
        verticalGroupBy: layout === 'BOARD_LAYOUT' ? [fStatus.id] : [],
        sortBy: fNumber ? [{ field: fNumber.id, direction: 'DESC' }] : [],
        createdAt: board.createdAt + k * HOUR, updatedAt: board.createdAt + k * DAY,
      };
      world.addNode(view);
      board.views.push(view);
    });

    // Items: issues (and some pull requests) created since the board was, from a share of repos.
    const boardRepos = rng.sample(repos, Math.max(1, Math.ceil(repos.length * (plan.bugsOnly ? 1 : 0.6))));
    const candidates = [];
    for (const repo of boardRepos) {
      for (const issue of repo.issues) {
        if (issue.createdAt < createdAt) continue;
        if (plan.bugsOnly && !(issue.issueType && issue.issueType.name === 'Bug')) continue;
        if (issue.issueType && issue.issueType.name === 'Epic' && !plan.bugsOnly) candidates.push(issue);
        else if (rng.fork(issue.id).chance(plan.share)) candidates.push(issue);
      }
      if (!plan.bugsOnly) for (const pr of repo.pulls) if (pr.createdAt >= createdAt && rng.fork(pr.id).chance(plan.share / 10)) candidates.push(pr);
    }
    candidates.sort((a, b) => a.createdAt - b.createdAt);
    const limit = 3000;
    const boardRng = rng;
    for (const content of candidates.slice(-limit)) {
      const rng = boardRng.fork(`item:${content.id}`);
      const added = Math.min(world.now - MINUTE, content.createdAt + rng.int(1, 120) * MINUTE);
      const item = addItem(world, board, content, added, content.author);
      const status = { path: statusPath(content, plan.flow) };
      if (plan.bugsOnly && content.stateReason === 'NOT_PLANNED') status.path[status.path.length - 1] = "Won't fix";
      // The path through the statuses, with a time for each step.
      const end = content.closedAt || world.now - MINUTE;
      let prev = '';
      let t = added;
      status.path.forEach((name, step) => {
        const at = step === 0 ? added : step === status.path.length - 1 && content.closedAt ? content.closedAt : Math.min(end, t + rng.logNormal(DAY, 1));
        t = Math.floor(Math.max(at, t) / 1000) * 1000;
        if (content.__typename === 'Issue') {
          content.timeline.push({
            __typename: 'ProjectV2ItemStatusChangedEvent', id: world.ids.node('PVTISCE', 'lADO', world.ids.nth(`${content.id}/ProjectV2ItemStatusChangedEvent`)), createdAt: t,
            actor: step === status.path.length - 1 && content.closedAt ? null : content.assignees[0] || content.author,
            project: board, previousStatus: prev, status: name, wasAutomated: !!(content.closedAt && step === status.path.length - 1), subject: content,
          });
        }
        prev = name;
      });
      item.updatedAt = t;
      const statusOption = fStatus.options.find((o) => o.name === prev);
      item.values.set(fStatus.id, { optionId: statusOption.id, updatedAt: t });
      for (const f of Object.values(selects)) if (rng.chance(0.8)) item.values.set(f.id, { optionId: rng.pick(f.options).id, updatedAt: added });
      if (fTeam && rng.chance(0.7)) item.values.set(fTeam.id, { optionId: rng.pick(fTeam.options).id, updatedAt: added });
      if (fNumber && rng.chance(0.7)) item.values.set(fNumber.id, { number: rng.pick([1, 2, 3, 5, 8, 13]), updatedAt: added });
      if (fDate && rng.chance(0.5)) item.values.set(fDate.id, { date: isoDate(content.createdAt + rng.int(7, 60) * DAY), updatedAt: added });
      if (fText && rng.chance(0.2)) item.values.set(fText.id, { text: rng.pick(['Needs design review', 'Customer escalation', 'Blocked on infra', 'Check with data team']), updatedAt: added });
      if (fIter) {
        const it = fIter.configuration.all.find((x) => x.start <= t && t < x.start + 14 * DAY);
        if (it && rng.chance(0.85)) item.values.set(fIter.id, { iterationId: it.id, updatedAt: added });
      }
    }
  });
}

module.exports = { generateBoards, addItem };
