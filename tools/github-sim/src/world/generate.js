'use strict';
// Builds the people, teams, repositories, issues and pull requests of a world. Every choice
// comes from a seeded generator, and every time is an offset back from the anchor `now`, so
// the same seed, preset and anchor give the same world and recent windows always hold data.
// Each person, repository, issue and pull request draws from a stream of its own, forked from
// the seed by what it is, and its ids come from that identity too: an extra draw for one item
// (a weekend moved to a working day, say) shifts nothing of any other.

const { DAY, HOUR, MINUTE } = require('../time');
const names = require('./names');

// A time between lo and hi that falls, most of the time, in someone's working day.
function workTime(rng, lo, hi) {
  if (hi <= lo) return hi;
  let t = lo + rng.float() * (hi - lo);
  const day = Math.floor(t / DAY) * DAY;
  const weekday = new Date(day).getUTCDay();
  let shifted = day;
  if ((weekday === 0 || weekday === 6) && rng.chance(0.85)) shifted = day + (weekday === 6 ? -1 : 1) * DAY;
  t = shifted + (7 + rng.int(0, 10)) * HOUR + rng.int(0, 59) * MINUTE + rng.int(0, 59) * 1000;
  if (t < lo) t = lo + rng.float() * Math.min(HOUR, hi - lo);
  if (t > hi) t = hi - rng.float() * Math.min(HOUR, hi - lo);
  return Math.floor(t / 1000) * 1000;
}

function slugify(text) {
  return text.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

function makeUser(world, rng, login, name, createdAt) {
  const user = {
    __typename: 'User',
    id: world.ids.node('U', 'kgDO', `user:${login}`),
    databaseId: world.ids.database('user', `user:${login}`),
    login,
    name,
    email: `${login}@example.com`,
    company: null,
    location: rng.pick(names.COMPANY_LOCATIONS),
    bio: null,
    createdAt,
    updatedAt: createdAt,
  };
  world.addNode(user);
  world.users.set(login, user);
  return user;
}

function generatePeople(world, preset, rng) {
  const { now } = world;
  const used = new Set();
  const people = [];
  const viewer = makeUser(world, rng.fork(preset.viewer), preset.viewer, 'Mara Lindqvist', now - 3000 * DAY);
  viewer.company = '@' + preset.org;
  viewer.bio = 'Engineering lead';
  used.add(viewer.login);
  people.push(viewer);
  let n = 0;
  while (people.length < preset.people) {
    const first = names.FIRST[(n * 7 + 3) % names.FIRST.length];
    const last = names.LAST[(n * 11 + 5 + Math.floor(n / names.FIRST.length)) % names.LAST.length];
    n += 1;
    let login = slugify(`${first}-${last[0]}`);
    if (used.has(login)) login = slugify(`${first}-${last}`);
    if (used.has(login)) login = `${slugify(first)}${n}`;
    used.add(login);
    const own = rng.fork(login);
    const name = own.chance(0.9) ? `${first} ${last}` : null;
    people.push(makeUser(world, own, login, name, now - own.int(200, 4000) * DAY));
  }
  // A bot that opens dependency updates, as on most real organisations.
  const bot = {
    __typename: 'Bot', id: world.ids.node('BOT', 'kgDO', 'bot:dependabot'), databaseId: world.ids.database('bot', 'bot:dependabot'),
    login: 'dependabot', createdAt: now - 3000 * DAY, updatedAt: now - 3000 * DAY,
  };
  world.addNode(bot);
  world.bots.set(bot.login, bot);

  const org = {
    __typename: 'Organization',
    id: world.ids.node('O', 'kgDO', `org:${preset.org}`),
    databaseId: world.ids.database('org', `org:${preset.org}`),
    login: preset.org,
    name: preset.orgName,
    description: 'We build tools that keep small businesses running.',
    email: `engineering@${preset.org}.example.com`,
    location: 'Remote',
    createdAt: now - 2500 * DAY,
    updatedAt: now - 30 * DAY,
    members: people.map((p, i) => ({ login: p.login, role: i < 2 ? 'ADMIN' : 'MEMBER' })),
    teams: [],
    repos: [],
    boards: [],
    issueTypes: [],
  };
  world.addNode(org);
  world.orgs.set(org.login, org);

  // Activity differs between people: a few do most of the work.
  const activity = people.map((p, i) => [p.login, i === 0 ? 2 : 1 + ((i * 37) % 7)]);
  return { org, people, activity, viewer };
}

function generateTeams(world, preset, org, people, teamsRng) {
  const logins = people.map((p) => p.login);
  for (let i = 0; i < preset.teams; i++) {
    const rng = teamsRng.fork(i);
    const name = i < names.TEAM_NAMES.length ? names.TEAM_NAMES[i] : `${names.TEAM_NAMES[i % names.TEAM_NAMES.length]} ${Math.floor(i / names.TEAM_NAMES.length) + 1}`;
    const size = Math.min(logins.length, Math.max(2, Math.round(logins.length / preset.teams * 1.6) + rng.int(-1, 2)));
    const members = rng.sample(logins, size);
    if (i === 0 && !members.includes(logins[0])) members.unshift(logins[0]);
    const team = {
      __typename: 'Team',
      id: world.ids.node('T', 'kwDO', `team:${org.login}/${slugify(name)}`),
      databaseId: world.ids.database('team', `team:${org.login}/${slugify(name)}`),
      slug: slugify(name),
      name,
      description: `The ${name} team`,
      org,
      members,
      privacy: 'VISIBLE',
      parentTeam: null,
      createdAt: world.now - rng.int(100, 2000) * DAY,
      updatedAt: world.now - rng.int(1, 90) * DAY,
    };
    world.addNode(team);
    org.teams.push(team);
  }
}

function makeRepo(world, owner, about, ownerRng) {
  const rng = ownerRng.fork(about.name);
  const repo = {
    __typename: 'Repository',
    id: world.ids.node('R', 'kgDO', `repo:${owner.login}/${about.name}`),
    databaseId: world.ids.database('repo', `repo:${owner.login}/${about.name}`),
    owner,
    name: about.name,
    nameWithOwner: `${owner.login}/${about.name}`,
    description: about.description,
    isArchived: !!about.archived,
    isPrivate: about.isPrivate !== undefined ? about.isPrivate : true,
    language: about.language || 'TypeScript',
    weight: about.weight || 1,
    defaultBranch: 'main',
    createdAt: world.now - rng.int(400, 2000) * DAY,
    pushedAt: null,
    updatedAt: null,
    archivedAt: about.archived ? world.now - rng.int(60, 200) * DAY : null,
    labels: [],
    milestones: [],
    issues: [],
    pulls: [],
    workflows: [],
    counter: 0,
  };
  for (const l of names.LABELS) {
    const label = { __typename: 'Label', id: world.ids.node('LA', 'kwDO', `${repo.id}/label/${l.name}`), name: l.name, color: l.color, description: l.description, repo, createdAt: repo.createdAt };
    world.addNode(label);
    repo.labels.push(label);
  }
  // Quarterly milestones around now: two past (closed), the current one and the next.
  const quarter = 91 * DAY;
  const base = Math.floor(world.now / quarter) * quarter;
  for (let q = -2; q <= 1; q++) {
    const due = base + (q + 1) * quarter - DAY;
    const d = new Date(due);
    const msTitle = `${d.getUTCFullYear()} Q${Math.floor(d.getUTCMonth() / 3) + 1}`;
    const ms = {
      __typename: 'Milestone', id: world.ids.node('MI', 'kwDO', `${repo.id}/milestone/${msTitle}`), number: repo.milestones.length + 1,
      title: msTitle,
      description: 'Quarterly goals', dueOn: due, state: due < world.now ? 'CLOSED' : 'OPEN',
      createdAt: due - quarter - 10 * DAY, closedAt: due < world.now ? due + DAY : null, repo,
    };
    if (ms.closedAt && ms.closedAt > world.now) ms.closedAt = world.now;
    world.addNode(ms);
    repo.milestones.push(ms);
  }
  world.addNode(repo);
  world.repos.set(repo.nameWithOwner.toLowerCase(), repo);
  owner.repos.push(repo);
  return repo;
}

function generateRepos(world, preset, org, rng) {
  if (preset.repos <= names.DEMO_REPOS.length) {
    for (const about of names.DEMO_REPOS.slice(0, preset.repos)) makeRepo(world, org, about, rng);
    if (preset.repos < names.DEMO_REPOS.length && preset.repos > 1) org.repos[org.repos.length - 1].isArchived = false;
    return;
  }
  for (const about of names.DEMO_REPOS) makeRepo(world, org, about, rng);
  const taken = new Set(org.repos.map((r) => r.name));
  let i = 0;
  while (org.repos.length < preset.repos) {
    const own = rng.fork(`named:${i}`);
    const a = names.REPO_WORDS_A[i % names.REPO_WORDS_A.length];
    const b = names.REPO_WORDS_B[Math.floor(i / names.REPO_WORDS_A.length) % names.REPO_WORDS_B.length];
    i += 1;
    let name = `${a}-${b}`;
    if (taken.has(name)) name = `${name}-${i}`;
    taken.add(name);
    makeRepo(world, org, {
      name, description: `The ${a} ${b}`, weight: own.int(1, 5),
      language: own.pick(['Go', 'TypeScript', 'Python', 'Kotlin', 'Rust', 'Java']),
      archived: own.chance(0.1),
    }, rng);
  }
}

function generateIssueTypes(world, org) {
  const kinds = [
    ['Task', 'YELLOW', 'A specific piece of work'],
    ['Bug', 'RED', 'An unexpected problem or behavior'],
    ['Feature', 'BLUE', 'A request, idea, or new functionality'],
    ['Epic', 'PURPLE', 'A larger body of work split into sub-issues'],
  ];
  for (const [name, color, description] of kinds) {
    const t = { __typename: 'IssueType', id: world.ids.node('IT', 'kwDO', `${org.id}/type/${name}`), name, color, description, isEnabled: true, isPrivate: false, org };
    world.addNode(t);
    org.issueTypes.push(t);
  }
}

function title(rng, kind) {
  if (kind === 'Bug') return `${rng.pick(names.NOUNS).replace(/^./, (c) => c.toUpperCase())} ${rng.pick(names.BUG_PHRASES)} ${rng.pick(names.BUG_CONTEXTS)}`;
  return `${rng.pick(names.VERBS)} ${rng.pick(names.NOUNS)}`;
}

function addComment(world, rng, subject, author, createdAt) {
  const id = world.ids.node('IC', 'kwDO', world.ids.nth(`${subject.id}/comment`));
  const c = {
    __typename: 'IssueComment', id, databaseId: world.ids.database('comment', id),
    author, body: rng.pick(names.COMMENTS), createdAt, updatedAt: createdAt, subject,
  };
  world.addNode(c);
  subject.comments.push(c);
  return c;
}

function addEvent(world, subject, typename, createdAt, actor, fields) {
  const e = Object.assign({ __typename: typename, id: world.ids.node(eventPrefix(typename), 'kwDO', world.ids.nth(`${subject.id}/${typename}`)), createdAt, actor, subject }, fields);
  subject.timeline.push(e);
  return e;
}

function eventPrefix(typename) {
  return typename.replace(/[a-z]/g, '');
}

// Chooses repositories by weight; archived ones only got activity before they were archived.
function repoPicker(repos) {
  const entries = repos.map((r) => [r, r.weight]);
  return (rng) => rng.weighted(entries);
}

function generateIssues(world, owner, count, picker, activity, issuesRng, span) {
  const { now } = world;
  const types = (owner.issueTypes && owner.issueTypes.length) ? owner.issueTypes : null;
  const list = [];
  for (let i = 0; i < count; i++) {
    const rng = issuesRng.fork(i);
    const identity = `issue:${owner.login}:${i}`;
    // Times fall on working days with a draw or two more or less; a stream of their own keeps
    // the rest of the item the same whatever the weekday.
    const when = rng.fork('when');
    const repo = picker(rng);
    const latest = repo.archivedAt || now - HOUR;
    // More recent work is denser: the power skews creation towards the present (or towards
    // the archiving of an archived repository), within the preset's span.
    const age = Math.pow(rng.float(), 1.3) * (latest - (now - span));
    const createdAt = workTime(when, Math.max(now - span, latest - age - DAY), latest - age);
    const kind = types ? rng.weighted([['Task', 5], ['Bug', 4], ['Feature', 3], [null, 2]]) : null;
    const issue = {
      __typename: 'Issue', id: world.ids.node('I', 'kwDO', identity), databaseId: world.ids.database('issue', identity), repo, number: 0,
      title: title(rng, kind), body: '', author: rng.weighted(activity), createdAt, updatedAt: createdAt,
      closedAt: null, state: 'OPEN', stateReason: null, labels: [], assignees: [], milestone: null,
      issueType: kind && types ? types.find((t) => t.name === kind) : null,
      parent: null, subIssues: [], comments: [], timeline: [], closedBy: [], projectItems: [],
    };
    issue.body = `${issue.title}.\n\n### Steps\n- [ ] Investigate\n- [ ] Fix\n- [ ] Verify\n`;
    const labelCount = rng.weighted([[0, 3], [1, 4], [2, 2], [3, 1]]);
    issue.labels = rng.sample(repo.labels.filter((l) => l.name !== 'dependencies'), labelCount);
    if (kind === 'Bug' && !issue.labels.some((l) => l.name === 'bug')) issue.labels.unshift(repo.labels[0]);
    if (rng.chance(0.3)) issue.milestone = repo.milestones.find((m) => m.dueOn >= createdAt) || null;
    const assigneeCount = rng.weighted([[0, 3], [1, 6], [2, 1]]);
    for (const a of rng.sample(activity.map(([l]) => l), assigneeCount)) {
      issue.assignees.push(a);
      addEvent(world, issue, 'AssignedEvent', Math.min(now - MINUTE, createdAt + rng.int(1, 72) * HOUR), issue.author, { assignee: a });
    }
    // Most older issues are closed; recent ones are mostly still open.
    const ageDays = (now - createdAt) / DAY;
    const closeChance = repo.isArchived ? 1 : Math.min(0.8, ageDays / 90);
    if (rng.chance(closeChance)) {
      const closedAt = Math.min(repo.archivedAt || now, createdAt + rng.logNormal(6 * DAY, 1.1));
      // One draw as before, so the rest of the world stays as it was: a few of the issues not
      // planned are closed as duplicates (GitHub reports DUPLICATE without enableDuplicate now).
      const roll = rng.next();
      if (closedAt < now - MINUTE) closeIssue(world, rng, issue, closedAt, roll < 0.85 ? 'COMPLETED' : roll < 0.96 ? 'NOT_PLANNED' : 'DUPLICATE');
    }
    if (issue.state === 'CLOSED' && rng.chance(0.05)) {
      // Closed too early and reopened, sometimes closed again.
      const reopenedAt = Math.min(now - MINUTE, issue.closedAt + rng.int(1, 48) * HOUR);
      addEvent(world, issue, 'ClosedEvent', issue.closedAt, issue.assignees[0] || issue.author, { stateReason: issue.stateReason });
      issue.state = 'OPEN';
      issue.closedAt = null;
      issue.stateReason = 'REOPENED';
      addEvent(world, issue, 'ReopenedEvent', reopenedAt, issue.author, { stateReason: 'REOPENED' });
    }
    const comments = rng.weighted([[0, 4], [1, 3], [2, 3], [4, 2], [8, 1], [12, 1]]);
    const until = issue.closedAt || now - MINUTE;
    for (let c = 0; c < comments; c++) {
      addComment(world, rng, issue, rng.weighted(activity), workTime(when, createdAt, until));
    }
    repo.issues.push(issue);
    list.push(issue);
  }
  return list;
}

function closeIssue(world, rng, issue, closedAt, reason) {
  issue.state = 'CLOSED';
  issue.closedAt = closedAt;
  issue.stateReason = reason;
}

function generatePulls(world, owner, count, picker, activity, teams, pullsRng, span) {
  const { now } = world;
  const list = [];
  const logins = activity.map(([l]) => l);
  for (let i = 0; i < count; i++) {
    const rng = pullsRng.fork(i);
    const identity = `pull:${owner.login}:${i}`;
    // Times fall on working days with a draw or two more or less; a stream of their own keeps
    // the rest of the item the same whatever the weekday.
    const when = rng.fork('when');
    const repo = picker(rng);
    const latest = repo.archivedAt || now - 10 * MINUTE;
    const age = Math.pow(rng.float(), 1.3) * (latest - (now - span));
    const createdAt = workTime(when, Math.max(now - span, latest - age - DAY), latest - age);
    const byBot = rng.chance(0.03);
    const author = byBot ? 'dependabot' : rng.weighted(activity);
    const pr = {
      __typename: 'PullRequest', id: world.ids.node('PR', 'kwDO', identity), databaseId: world.ids.database('pull', identity), repo, number: 0,
      title: byBot ? `Bump ${rng.pick(['lodash', 'axios', 'golang.org/x/net', 'react', 'urllib3', 'express'])} from 1.${rng.int(0, 9)}.${rng.int(0, 9)} to 1.${rng.int(10, 19)}.0` : rng.pick(names.VERBS) + ' ' + rng.pick(names.NOUNS),
      body: '', author, authorIsBot: byBot, createdAt, updatedAt: createdAt, closedAt: null, mergedAt: null,
      mergedBy: null, state: 'OPEN', isDraft: false,
      headRefName: '', baseRefName: repo.defaultBranch,
      additions: 0, deletions: 0, changedFiles: 0, commits: [], reviews: [], reviewRequests: [],
      timeline: [], closingIssues: [], assignees: [], labels: [], comments: [], reviewDecision: null,
      milestone: null, projectItems: [],
    };
    pr.headRefName = byBot ? `dependabot/npm/${slugify(pr.title).slice(5, 30)}` : `${author}/${slugify(pr.title).slice(0, 30)}`;
    pr.body = byBot ? 'Bumps the dependency.' : `## Summary\n${pr.title}.\n\n## Testing\nUnit tests and a manual check.`;
    if (byBot) pr.labels.push(repo.labels.find((l) => l.name === 'dependencies'));
    else if (rng.chance(0.3)) pr.labels = rng.sample(repo.labels.slice(0, 8), 1);
    if (!byBot && rng.chance(0.6)) pr.assignees.push(author);

    // How it ends: merged after a while, closed unmerged, or still open.
    const outcome = repo.isArchived ? 'merged' : rng.weighted([['merged', 85], ['closed', 8], ['open', 7]]);
    let end = null;
    if (outcome !== 'open') {
      end = createdAt + Math.max(10 * MINUTE, rng.logNormal(20 * HOUR, 1.2));
      if (end > latest) end = null;
    }
    const lastTouch = end || now - MINUTE;
    // Commits, with dates from a day before opening up to the end.
    const commitCount = byBot ? 1 : rng.weighted([[1, 4], [2, 4], [3, 3], [5, 2], [8, 1]]);
    let t = createdAt - rng.int(0, 24) * HOUR;
    for (let c = 0; c < commitCount; c++) {
      t = Math.min(lastTouch, t + rng.float() * Math.max(MINUTE, (lastTouch - t) / (commitCount - c + 1)));
      // The first commit comes before the pull request is opened, so it has one at every moment.
      if (c === 0) t = Math.min(t, createdAt);
      const additions = byBot ? rng.int(2, 40) : Math.round(rng.logNormal(40, 1.2));
      const deletions = byBot ? rng.int(2, 40) : Math.round(rng.logNormal(15, 1.3));
      pr.commits.push({
        oid: rng.hex(40), message: c === 0 ? pr.title : rng.pick(['Address review comments', 'Fix tests', 'Tidy up', 'Handle the empty case', 'Rename for clarity']),
        authoredDate: Math.floor(t / 1000) * 1000, committedDate: Math.floor(t / 1000) * 1000, author,
        additions, deletions, changedFiles: rng.int(1, 6), checkState: null,
      });
      pr.additions += additions;
      pr.deletions += deletions;
    }
    pr.changedFiles = Math.min(pr.commits.reduce((s, c) => s + c.changedFiles, 0), rng.int(1, 25));
    const last = pr.commits[pr.commits.length - 1];
    last.checkState = repo.name === 'docs' ? null : rng.weighted([['SUCCESS', 75], ['FAILURE', 10], ['ERROR', 2], [null, 8], ['PENDING', end ? 0 : 12]]);
    if (last.checkState === 'PENDING' && end) last.checkState = 'SUCCESS';

    // Reviews and review requests. Teams of the author supply most reviewers.
    const candidates = logins.filter((l) => l !== author);
    const reviewers = rng.sample(candidates, rng.weighted([[0, 1], [1, 5], [2, 3], [3, 1]]));
    const draftUntil = !byBot && rng.chance(0.15) ? createdAt + rng.logNormal(6 * HOUR, 1) : null;
    if (draftUntil && (!end || draftUntil < end) && draftUntil < now) {
      addEvent(world, pr, 'ReadyForReviewEvent', Math.floor(draftUntil / 1000) * 1000, author, {});
    } else if (draftUntil) {
      pr.isDraft = true;
    }
    const requestAt = Math.floor(Math.min(lastTouch, draftUntil && !pr.isDraft ? draftUntil : createdAt + rng.int(0, 30) * MINUTE) / 1000) * 1000;
    for (const r of reviewers) {
      if (pr.isDraft) break;
      addEvent(world, pr, 'ReviewRequestedEvent', requestAt, author, { requestedReviewer: { kind: 'User', login: r } });
      const reviews = end ? rng.int(1, 2) : rng.weighted([[0, 3], [1, 2]]);
      let rt = requestAt;
      let reviewed = false;
      for (let k = 0; k < reviews; k++) {
        rt = Math.min(lastTouch, rt + rng.logNormal(3 * HOUR, 1.1));
        if (rt >= now) break;
        const state = k === reviews - 1 && end && outcome === 'merged' ? 'APPROVED' : rng.weighted([['APPROVED', 5], ['CHANGES_REQUESTED', 2], ['COMMENTED', 3]]);
        const reviewId = world.ids.node('PRR', 'kwDO', world.ids.nth(`${pr.id}/review`));
        const review = {
          __typename: 'PullRequestReview', id: reviewId, databaseId: world.ids.database('review', reviewId),
          author: r, state, body: state === 'APPROVED' ? 'LGTM' : rng.pick(names.COMMENTS), submittedAt: Math.floor(rt / 1000) * 1000,
          createdAt: Math.floor(rt / 1000) * 1000, pullRequest: pr,
        };
        world.addNode(review);
        pr.reviews.push(review);
        reviewed = true;
      }
      if (!reviewed && !end) {
        if (rng.chance(0.15)) {
          // A request taken back: the removal shows on the timeline and no request stays.
          addEvent(world, pr, 'ReviewRequestRemovedEvent', Math.min(now - MINUTE, requestAt + rng.int(1, 20) * HOUR), author, { requestedReviewer: { kind: 'User', login: r } });
        } else {
          pr.reviewRequests.push({ kind: 'User', login: r });
          if (rng.chance(0.2)) {
            // Asked again later: two events for one pending request.
            addEvent(world, pr, 'ReviewRequestedEvent', Math.min(now - MINUTE, requestAt + rng.int(4, 40) * HOUR), author, { requestedReviewer: { kind: 'User', login: r } });
          }
        }
      }
    }
    if (!end && !pr.isDraft && teams.length && rng.chance(0.12)) {
      const team = rng.pick(teams);
      pr.reviewRequests.push({ kind: 'Team', slug: team.slug, team });
      addEvent(world, pr, 'ReviewRequestedEvent', requestAt, author, { requestedReviewer: { kind: 'Team', slug: team.slug, team } });
    }
    pr.reviewDecision = reviewDecision(pr, repo);

    if (outcome === 'merged' && end) {
      pr.state = 'MERGED';
      pr.mergedAt = Math.floor(end / 1000) * 1000;
      pr.closedAt = pr.mergedAt;
      pr.mergedBy = rng.chance(0.8) ? author === 'dependabot' ? reviewers[0] || logins[0] : author : rng.pick(logins);
      // Now and then a reviewer asked and taken off again before the merge. Chosen by its id, not
      // by the random stream, so the rest of the world stays as it was.
      const extra = !pr.isDraft && pr.databaseId % 9 === 4 && candidates.find((l) => !reviewers.includes(l));
      if (extra && end - requestAt > 2 * MINUTE) {
        const removedAt = Math.floor(Math.min(end - MINUTE, requestAt + HOUR) / 1000) * 1000;
        addEvent(world, pr, 'ReviewRequestedEvent', requestAt, author, { requestedReviewer: { kind: 'User', login: extra } });
        addEvent(world, pr, 'ReviewRequestRemovedEvent', removedAt, author, { requestedReviewer: { kind: 'User', login: extra } });
      }
      addEvent(world, pr, 'MergedEvent', pr.mergedAt, pr.mergedBy, {});
    } else if (outcome === 'closed' && end) {
      pr.state = 'CLOSED';
      pr.closedAt = Math.floor(end / 1000) * 1000;
      addEvent(world, pr, 'ClosedEvent', pr.closedAt, author, { stateReason: null });
    }
    const comments = rng.weighted([[0, 5], [1, 3], [2, 2], [5, 1]]);
    for (let c = 0; c < comments; c++) addComment(world, rng, pr, rng.weighted(activity), workTime(when, createdAt, lastTouch));
    repo.pulls.push(pr);
    list.push(pr);
  }
  return list;
}

function reviewDecision(pr, repo) {
  if (repo.name === 'docs') return null;
  const latest = new Map();
  for (const r of pr.reviews) if (r.state !== 'COMMENTED') latest.set(r.author, r.state);
  const states = [...latest.values()];
  if (states.includes('CHANGES_REQUESTED')) return 'CHANGES_REQUESTED';
  if (states.includes('APPROVED')) return 'APPROVED';
  return 'REVIEW_REQUIRED';
}

// Pull requests that close issues: the issue closes when the pull request merges.
function linkPullsToIssues(world, repos, linksRng) {
  for (const repo of repos) {
    const open = repo.issues.slice().sort((a, b) => a.createdAt - b.createdAt);
    if (!open.length) continue;
    for (const pr of repo.pulls) {
      const rng = linksRng.fork(pr.id);
      if (pr.authorIsBot || !rng.chance(0.4)) continue;
      // An issue created before the pull request, not yet closed by another one.
      const before = open.filter((i) => i.createdAt < pr.createdAt && (!i.closedAt || i.closedAt >= pr.createdAt) && i.closedBy.length === 0);
      if (!before.length) continue;
      const issue = before[before.length - 1 - Math.min(before.length - 1, Math.floor(rng.float() * Math.min(8, before.length)))];
      pr.closingIssues.push(issue);
      issue.closedBy.push(pr);
      if (pr.state === 'MERGED') {
        issue.timeline = issue.timeline.filter((e) => e.__typename !== 'ReopenedEvent' && e.__typename !== 'ClosedEvent');
        closeIssue(world, rng, issue, pr.mergedAt, 'COMPLETED');
      } else if (pr.state === 'OPEN' && issue.state === 'CLOSED') {
        issue.state = 'OPEN';
        issue.closedAt = null;
        issue.stateReason = null;
      }
    }
  }
}

// A few issues become epics whose sub-issues are other issues of the same repository.
function generateEpics(world, repos, org, activity, epicsRng) {
  const epicType = org.issueTypes.find((t) => t.name === 'Epic');
  for (const repo of repos) {
    const rng = epicsRng.fork(repo.nameWithOwner);
    // Epics are closed by their parts, never by a pull request of their own.
    const pool = repo.issues.filter((i) => !i.parent && !i.closedBy.length);
    const epics = Math.max(repo.issues.length >= 20 ? 1 : 0, Math.round(repo.issues.length * 0.025));
    for (let e = 0; e < epics && pool.length > 4; e++) {
      const epic = pool.splice(Math.floor(rng.float() * pool.length), 1)[0];
      epic.issueType = epicType;
      epic.title = rng.pick(names.EPIC_THEMES) + (e >= names.EPIC_THEMES.length ? ` (${e + 1})` : '');
      const children = rng.sample(pool.filter((i) => i.createdAt >= epic.createdAt - 30 * DAY), rng.int(3, 8));
      for (const child of children) {
        pool.splice(pool.indexOf(child), 1);
        child.parent = epic;
        epic.subIssues.push(child);
        const at = Math.max(epic.createdAt, child.createdAt) + rng.int(1, 30) * MINUTE;
        addEvent(world, epic, 'SubIssueAddedEvent', Math.min(world.now - MINUTE, at), epic.author, { subIssue: child });
        child.timeline.push({ __typename: 'ParentIssueAddedEvent', id: world.ids.node('PIAE', 'kwDO', world.ids.nth(`${child.id}/ParentIssueAddedEvent`)), createdAt: Math.min(world.now - MINUTE, at), actor: epic.author, parent: epic, subject: child });
      }
      // An epic closes once all of its parts are closed.
      const open = epic.subIssues.some((c) => c.state === 'OPEN');
      if (open && epic.state === 'CLOSED') {
        epic.state = 'OPEN';
        epic.closedAt = null;
        epic.stateReason = null;
      } else if (!open && epic.subIssues.length) {
        const lastClose = Math.max(...epic.subIssues.map((c) => c.closedAt));
        epic.state = 'CLOSED';
        epic.closedAt = Math.min(world.now - MINUTE, lastClose + HOUR);
        epic.stateReason = 'COMPLETED';
      }
    }
  }
}

// Some sub-issues of the epics are worked on through pull requests: an open sub-issue gets an open
// pull request of its repository, a closed one the merged pull request that closed it. A stream
// of its own keeps the rest of the world the same.
function linkPullsToSubIssues(world, repos, linksRng) {
  for (const repo of repos) {
    const rng = linksRng.fork(repo.nameWithOwner);
    const free = repo.pulls.filter((pr) => !pr.authorIsBot && pr.closingIssues.length === 0);
    for (const epic of repo.issues.filter((i) => i.subIssues.length)) {
      if (!rng.chance(0.7)) continue;
      for (const child of epic.subIssues) {
        if (child.closedBy.length || child.repo !== repo || !rng.chance(0.5)) continue;
        const fits = child.state === 'OPEN'
          ? (pr) => pr.state === 'OPEN' && pr.createdAt > child.createdAt
          : (pr) => pr.state === 'MERGED' && pr.mergedAt > child.createdAt && pr.mergedAt <= child.closedAt;
        const candidates = free.filter(fits);
        if (!candidates.length) continue;
        const pr = rng.pick(candidates);
        free.splice(free.indexOf(pr), 1);
        pr.closingIssues.push(child);
        child.closedBy.push(pr);
        // The merge is what closed it.
        if (child.state === 'CLOSED') {
          child.timeline = child.timeline.filter((e) => e.__typename !== 'ReopenedEvent' && e.__typename !== 'ClosedEvent');
          closeIssue(world, rng, child, pr.mergedAt, 'COMPLETED');
        }
      }
    }
  }
}

// Numbers are per repository and shared by issues and pull requests, in order of creation.
function numberItems(repo) {
  const all = repo.issues.concat(repo.pulls).sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : 1));
  let n = 0;
  for (const item of all) item.number = ++n;
  repo.counter = n;
  repo.issues.sort((a, b) => a.number - b.number);
  repo.pulls.sort((a, b) => a.number - b.number);
}

// After all events are placed: timelines in time order, and updatedAt as the latest touch.
function finishItem(item) {
  item.timeline.sort((a, b) => a.createdAt - b.createdAt);
  item.comments.sort((a, b) => a.createdAt - b.createdAt);
  let u = item.createdAt;
  for (const e of item.timeline) if (e.createdAt > u) u = e.createdAt;
  for (const c of item.comments) if (c.createdAt > u) u = c.createdAt;
  if (item.closedAt && item.closedAt > u) u = item.closedAt;
  if (item.commits) for (const c of item.commits) if (c.committedDate > u) u = c.committedDate;
  if (item.reviews) for (const r of item.reviews) if (r.submittedAt > u) u = r.submittedAt;
  item.updatedAt = u;
}

module.exports = {
  workTime, slugify, generatePeople, generateTeams, generateRepos, generateIssueTypes, generateIssues,
  generatePulls, linkPullsToIssues, generateEpics, linkPullsToSubIssues, numberItems, finishItem, makeRepo, makeUser, addEvent,
  repoPicker, reviewDecision,
};
