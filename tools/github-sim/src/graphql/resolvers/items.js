'use strict';
// Repositories, issues, pull requests and what hangs off them: labels, milestones, issue
// types, comments, reviews, commits and timelines.

const { localTimestamp } = require('../../world/homeZones');
const { totals } = require('../../rest/pulls');
const { page, webUrl, itemPath, ordered, typenameOfItemType } = require('./util');

const ITEM_ORDER = {
  CREATED_AT: (i) => i.createdAt, UPDATED_AT: (i) => i.updatedAt, COMMENTS: (i) => i.comments.length,
};

function filterItems(list, args) {
  let out = list;
  if (args.states && args.states.length) out = out.filter((i) => args.states.includes(i.state));
  if (args.labels && args.labels.length) out = out.filter((i) => i.labels.some((l) => args.labels.includes(l.name)));
  if (args.baseRefName) out = out.filter((i) => i.baseRefName === args.baseRefName);
  if (args.headRefName) out = out.filter((i) => i.headRefName === args.headRefName);
  const f = args.filterBy;
  if (f) {
    if (f.assignee) out = out.filter((i) => i.assignees.includes(f.assignee));
    if (f.createdBy) out = out.filter((i) => i.author === f.createdBy);
    if (f.since) {
      const since = Date.parse(f.since);
      out = out.filter((i) => i.updatedAt >= since);
    }
    if (f.states && f.states.length) out = out.filter((i) => f.states.includes(i.state));
    if (f.labels && f.labels.length) out = out.filter((i) => i.labels.some((l) => f.labels.includes(l.name)));
  }
  return ordered(out, args.orderBy, ITEM_ORDER);
}

// Commits of a pull request as PullRequestCommit nodes, made once per pull request.
function prCommits(pr) {
  if (!pr.prCommits) {
    pr.prCommits = pr.commits.map((c, i) => ({ __typename: 'PullRequestCommit', id: `PURC_${pr.id.slice(3)}${i}`, commit: Object.assign({ __typename: 'Commit', pr }, c), pullRequest: pr, createdAt: c.committedDate }));
  }
  return pr.prCommits;
}

// Everything that shows on an item's timeline, oldest first.
function timeline(item) {
  const all = item.timeline.slice();
  for (const c of item.comments) all.push(c);
  if (item.__typename === 'PullRequest') {
    for (const r of item.reviews) all.push(r);
    for (const c of prCommits(item)) all.push(c);
  }
  return all.sort((a, b) => a.createdAt - b.createdAt);
}

const shared = {
  url: (i, _, ctx) => webUrl(ctx, itemPath(i)),
  resourcePath: (i) => `/${itemPath(i)}`,
  permalink: (i, _, ctx) => webUrl(ctx, itemPath(i)),
  repository: (i) => i.repo,
  bodyText: (i) => i.body,
  bodyHTML: (i) => `<p>${i.body.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</p>`,
  closed: (i) => i.state !== 'OPEN',
  locked: () => false,
  authorAssociation: (i, _, ctx) => (ctx.world.user(i.author) ? 'MEMBER' : 'NONE'),
  includesCreatedEdit: () => false,
  lastEditedAt: () => null,
  publishedAt: (i) => i.createdAt,
  labels: (i, args) => page(ordered(i.labels, args.orderBy, { NAME: (l) => l.name, CREATED_AT: (l) => l.createdAt }), args),
  assignees: (i, args, ctx) => page(i.assignees, args, { map: (l) => ctx.world.user(l) }),
  comments: (i, args) => page(i.comments, args),
  projectItems: (i, args) => page(i.projectItems.filter((it) => args.includeArchived !== false || !it.isArchived), args),
  timelineItems: (i, args) => {
    let list = timeline(i);
    const total = list.length;
    if (args.since) {
      const since = Date.parse(args.since);
      list = list.filter((e) => e.createdAt >= since);
    }
    if (args.itemTypes && args.itemTypes.length) {
      const wanted = new Set(args.itemTypes.map(typenameOfItemType));
      list = list.filter((e) => wanted.has(e.__typename));
    }
    if (args.skip) list = list.slice(args.skip);
    const result = page(list, args);
    return Object.assign(result, { totalCount: total, filteredCount: list.length, pageCount: result.nodes.length, updatedAt: i.updatedAt });
  },
  viewerCanUpdate: () => true,
  viewerDidAuthor: (i, _, ctx) => i.author === ctx.viewerLogin,
};

function reviewerOf(ctx, ref) {
  if (!ref) return null;
  return ref.kind === 'Team' ? ref.team : ctx.world.user(ref.login);
}

module.exports = {
  Repository: {
    url: (r, _, ctx) => webUrl(ctx, r.nameWithOwner),
    resourcePath: (r) => `/${r.nameWithOwner}`,
    visibility: (r) => (r.isPrivate ? 'PRIVATE' : 'PUBLIC'),
    isFork: () => false,
    isTemplate: () => false,
    isDisabled: () => false,
    isLocked: () => false,
    isEmpty: () => false,
    isMirror: () => false,
    hasIssuesEnabled: () => true,
    hasProjectsEnabled: () => true,
    stargazerCount: () => 0,
    forkCount: () => 0,
    primaryLanguage: (r) => ({ name: r.language, color: '#3178c6', id: `LANG_${r.language}` }),
    defaultBranchRef: (r) => ({ __typename: 'Ref', id: `REF_${r.id}`, name: r.defaultBranch, prefix: 'refs/heads/', repository: r }),
    labels: (r, args) => {
      let list = r.labels;
      if (args.query) list = list.filter((l) => l.name.toLowerCase().includes(args.query.toLowerCase()));
      return page(ordered(list, args.orderBy, { NAME: (l) => l.name, CREATED_AT: (l) => l.createdAt }), args);
    },
    label: (r, { name }) => r.labels.find((l) => l.name.toLowerCase() === name.toLowerCase()) || null,
    milestones: (r, args) => page(args.states && args.states.length ? r.milestones.filter((m) => args.states.includes(m.state)) : r.milestones, args),
    milestone: (r, { number }) => r.milestones.find((m) => m.number === number) || null,
    issues: (r, args) => page(filterItems(r.issues, args), args),
    pullRequests: (r, args) => page(filterItems(r.pulls, args), args),
    issue: (r, { number }) => r.issues.find((i) => i.number === number) || null,
    pullRequest: (r, { number }) => r.pulls.find((i) => i.number === number) || null,
    issueOrPullRequest: (r, { number }) => r.issues.find((i) => i.number === number) || r.pulls.find((i) => i.number === number) || null,
    issueTypes: (r, args) => (r.owner.issueTypes ? page(r.owner.issueTypes, args) : null),
    issueType: (r, { name }) => (r.owner.issueTypes || []).find((t) => t.name.toLowerCase() === name.toLowerCase()) || null,
    projectsV2: (r, args) => page((r.owner.boards || []).filter((b) => b.items.some((it) => it.content.repo === r)), args),
    viewerPermission: () => 'ADMIN',
  },
  Label: {
    repository: (l) => l.repo,
    url: (l, _, ctx) => webUrl(ctx, `${l.repo.nameWithOwner}/labels/${encodeURIComponent(l.name)}`),
    resourcePath: (l) => `/${l.repo.nameWithOwner}/labels/${encodeURIComponent(l.name)}`,
    isDefault: (l) => ['bug', 'enhancement', 'documentation', 'good first issue'].includes(l.name),
    updatedAt: (l) => l.createdAt,
  },
  Milestone: {
    repository: (m) => m.repo,
    url: (m, _, ctx) => webUrl(ctx, `${m.repo.nameWithOwner}/milestone/${m.number}`),
    resourcePath: (m) => `/${m.repo.nameWithOwner}/milestone/${m.number}`,
    closed: (m) => m.state === 'CLOSED',
    updatedAt: (m) => m.closedAt || m.createdAt,
    creator: (m) => m.repo.owner.members ? m.repo.owner.members[0].login : m.repo.owner.login,
    progressPercentage: (m) => {
      const items = m.repo.issues.filter((i) => i.milestone === m);
      return items.length ? (100 * items.filter((i) => i.state !== 'OPEN').length) / items.length : 0;
    },
  },
  Issue: Object.assign({}, shared, {
    subIssues: (i, args) => page(i.subIssues, args),
    subIssuesSummary: (i) => {
      const total = i.subIssues.length;
      const completed = i.subIssues.filter((c) => c.state === 'CLOSED').length;
      return { total, completed, percentCompleted: total ? Math.round((100 * completed) / total) : 0 };
    },
    closedByPullRequestsReferences: (i, args) => page(args.includeClosedPrs ? i.closedBy : i.closedBy.filter((p) => p.state !== 'CLOSED'), args),
    trackedIssues: (i, args) => page([], args),
    trackedInIssues: (i, args) => page([], args),
    participants: (i, args, ctx) => page([...new Set([i.author, ...i.assignees, ...i.comments.map((c) => c.author)].filter(Boolean))], args, { map: (l) => ctx.world.user(l) }),
  }),
  PullRequest: Object.assign({}, shared, {
    merged: (p) => p.state === 'MERGED',
    mergeable: (p) => p.mergeable || (p.state === 'OPEN' ? 'MERGEABLE' : 'UNKNOWN'),
    mergeStateStatus: (p) => (p.state === 'OPEN' ? 'CLEAN' : 'UNKNOWN'),
    headRefOid: (p) => p.commits[p.commits.length - 1].oid,
    baseRefOid: (p) => p.repo.id.padEnd(40, '0').slice(0, 40).toLowerCase().replace(/[^0-9a-f]/g, '0'),
    headRepository: (p) => p.repo,
    baseRepository: (p) => p.repo,
    isCrossRepository: () => false,
    maintainerCanModify: () => false,
    totalCommentsCount: (p) => p.comments.length,
    commits: (p, args) => page(prCommits(p), args),
    reviews: (p, args) => {
      let list = p.reviews;
      if (args.states && args.states.length) list = list.filter((r) => args.states.includes(r.state));
      if (args.author) list = list.filter((r) => r.author === args.author);
      return page(list, args);
    },
    latestReviews: (p, args) => page(latestPerAuthor(p.reviews, false), args),
    latestOpinionatedReviews: (p, args) => page(latestPerAuthor(p.reviews, true), args),
    reviewRequests: (p, args, ctx) => page(p.reviewRequests, args, { map: (r) => ({ __typename: 'ReviewRequest', id: `RR_${p.id.slice(3)}${r.login || r.slug}`, asCodeOwner: false, pullRequest: p, requestedReviewer: reviewerOf(ctx, r) }) }),
    closingIssuesReferences: (p, args) => page(p.closingIssues, args),
    participants: (p, args, ctx) => page([...new Set([p.author, ...p.assignees, ...p.reviews.map((r) => r.author), ...p.comments.map((c) => c.author)].filter((l) => ctx.world.user(l)))], args, { map: (l) => ctx.world.user(l) }),
    changedFiles: (p) => totals(p).changedFiles,
    additions: (p) => totals(p).additions,
    deletions: (p) => totals(p).deletions,
  }),
  PullRequestCommit: {
    url: (c, _, ctx) => webUrl(ctx, `${itemPath(c.pullRequest)}/commits/${c.commit.oid}`),
    resourcePath: (c) => `/${itemPath(c.pullRequest)}/commits/${c.commit.oid}`,
  },
  Commit: {
    abbreviatedOid: (c) => c.oid.slice(0, 7),
    messageHeadline: (c) => c.message.split('\n')[0],
    messageBody: (c) => c.message.split('\n').slice(1).join('\n'),
    changedFilesIfAvailable: (c) => c.changedFiles,
    changedFiles: (c) => c.changedFiles,
    statusCheckRollup: (c) => (c.checkState ? { __typename: 'StatusCheckRollup', id: `SCR_${c.oid.slice(0, 12)}`, state: c.checkState, commit: c } : null),
    // The author's date on the author's own clock, as git writes it; authoredDate stays UTC.
    author: (c, _, ctx) => Object.assign(gitActor(ctx, c.author, c.authoredDate), { date: localTimestamp(c.author, c.authoredDate) }),
    committer: (c, _, ctx) => gitActor(ctx, c.author, c.committedDate),
    authors: (c, args, ctx) => page([gitActor(ctx, c.author, c.authoredDate)], args),
    repository: (c) => c.pr.repo,
    url: (c, _, ctx) => webUrl(ctx, `${c.pr.repo.nameWithOwner}/commit/${c.oid}`),
    resourcePath: (c) => `/${c.pr.repo.nameWithOwner}/commit/${c.oid}`,
    commitUrl: (c, _, ctx) => webUrl(ctx, `${c.pr.repo.nameWithOwner}/commit/${c.oid}`),
    id: (c) => `C_${c.oid.slice(0, 20)}`,
  },
  IssueComment: {
    url: (c, _, ctx) => `${webUrl(ctx, itemPath(c.subject))}#issuecomment-${c.databaseId}`,
    resourcePath: (c) => `/${itemPath(c.subject)}#issuecomment-${c.databaseId}`,
    issue: (c) => c.subject,
    pullRequest: (c) => (c.subject.__typename === 'PullRequest' ? c.subject : null),
    repository: (c) => c.subject.repo,
    bodyText: (c) => c.body,
    authorAssociation: () => 'MEMBER',
    isMinimized: () => false,
    minimizedReason: () => null,
    lastEditedAt: () => null,
    publishedAt: (c) => c.createdAt,
    includesCreatedEdit: () => false,
    viewerDidAuthor: (c, _, ctx) => c.author === ctx.viewerLogin,
  },
  PullRequestReview: {
    url: (r, _, ctx) => `${webUrl(ctx, itemPath(r.pullRequest))}#pullrequestreview-${r.databaseId}`,
    resourcePath: (r) => `/${itemPath(r.pullRequest)}#pullrequestreview-${r.databaseId}`,
    repository: (r) => r.pullRequest.repo,
    bodyText: (r) => r.body,
    authorAssociation: () => 'MEMBER',
    publishedAt: (r) => r.submittedAt,
    updatedAt: (r) => r.submittedAt,
    commit: (r) => prCommits(r.pullRequest).filter((c) => c.commit.committedDate <= r.submittedAt).map((c) => c.commit).pop() || prCommits(r.pullRequest)[0].commit,
    comments: (r, args) => page(r.comments || [], args),
    isMinimized: () => false,
  },
  IssueType: {},
  // Timeline events: who and what they point at.
  AssignedEvent: { assignable: (e) => e.subject, assignee: (e, _, ctx) => ctx.world.user(e.assignee), user: (e, _, ctx) => ctx.world.user(e.assignee) },
  UnassignedEvent: { assignable: (e) => e.subject, assignee: (e, _, ctx) => ctx.world.user(e.assignee), user: (e, _, ctx) => ctx.world.user(e.assignee) },
  ClosedEvent: { closable: (e) => e.subject, closer: (e) => e.closer || null, url: (e, _, ctx) => webUrl(ctx, itemPath(e.subject)), resourcePath: (e) => `/${itemPath(e.subject)}`, stateReason: (e) => e.stateReason || null, duplicateOf: () => null },
  ReopenedEvent: { closable: (e) => e.subject },
  SubIssueAddedEvent: { subIssue: (e) => e.subIssue },
  ParentIssueAddedEvent: { parent: (e) => e.parent },
  ReviewRequestedEvent: { pullRequest: (e) => e.subject, requestedReviewer: (e, _, ctx) => reviewerOf(ctx, e.requestedReviewer) },
  ReviewRequestRemovedEvent: { pullRequest: (e) => e.subject, requestedReviewer: (e, _, ctx) => reviewerOf(ctx, e.requestedReviewer) },
  MergedEvent: {
    pullRequest: (e) => e.subject, mergeRefName: (e) => e.subject.baseRefName, mergeRef: () => null,
    commit: (e) => prCommits(e.subject).slice(-1)[0].commit,
    url: (e, _, ctx) => webUrl(ctx, itemPath(e.subject)), resourcePath: (e) => `/${itemPath(e.subject)}`,
  },
  ReadyForReviewEvent: { pullRequest: (e) => e.subject, url: (e, _, ctx) => webUrl(ctx, itemPath(e.subject)), resourcePath: (e) => `/${itemPath(e.subject)}` },
  ProjectV2ItemStatusChangedEvent: {},
};

function latestPerAuthor(reviews, opinionated) {
  const map = new Map();
  for (const r of reviews) {
    if (opinionated && r.state === 'COMMENTED') continue;
    const prev = map.get(r.author);
    // A comment does not replace an approval or a change request as someone's latest word.
    if (!prev || prev.state === 'COMMENTED' || r.state !== 'COMMENTED') map.set(r.author, r);
  }
  return [...map.values()].sort((a, b) => a.submittedAt - b.submittedAt);
}

function gitActor(ctx, login, date) {
  const user = ctx.world.actor(login);
  return { name: user && user.name ? user.name : login, email: `${login}@example.com`, date, user: user && user.__typename === 'User' ? user : null, avatarUrl: `${ctx.web}/avatars/u/${user ? user.databaseId : 0}?v=4` };
}
