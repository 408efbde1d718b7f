'use strict';
// Pull requests over REST, as a review reads and writes them: GET /repos/:o/:r/pulls/:n, its
// changed files (GET …/files, paged: per_page at most 100, at most 3,000 files, a unified-diff
// `patch` whose lines match each file's counts, none for a binary or huge file,
// `previous_filename` on a rename) and its reviews (GET and POST …/reviews), in the shapes of
// GitHub's OpenAPI description. A posted review is applied to the world: the review is added, the
// reviewer's request is taken off and the review decision worked out again, so GraphQL reads it
// back. GitHub's refusals are kept: 422 for approving or requesting changes on one's own pull
// request, and for a line comment on a line the diff does not show.

const { iso } = require('../time');
const shapes = require('./shapes');
const { reviewDecision } = require('../world/generate');

const PULL_DOCS = 'https://docs.github.com/rest/pulls/pulls#get-a-pull-request';
const FILES_DOCS = 'https://docs.github.com/rest/pulls/pulls#list-pull-requests-files';
const REVIEWS_DOCS = 'https://docs.github.com/rest/pulls/reviews#create-a-review-for-a-pull-request';
const MAX_FILES = 3000;
// A file whose diff has more lines than this is sent without a patch, as GitHub does.
const HUGE = 3000;

function failure(status, message, docs, errors) {
  const body = { message, documentation_url: docs, status: String(status) };
  if (errors) body.errors = errors;
  return { status, body };
}

function pullFor(ctx) {
  const repo = ctx.world.repository(decodeURIComponent(ctx.params[0]), decodeURIComponent(ctx.params[1]));
  if (!repo) return null;
  const number = Number(ctx.params[2]);
  return repo.pulls.find((p) => p.number === number) || null;
}

// A small deterministic hash of a text, for choosing names and counts without the world's
// random stream (which other pages read).
function hash(text) {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619) >>> 0;
  return h;
}

const FOLDERS = ['src', 'src/api', 'src/core', 'lib', 'test', 'docs'];
const EXTENSIONS = ['ts', 'js', 'go', 'py', 'md'];

// Each line of a file's patch: the removed lines first, then the added ones, in one hunk.
function patchFor(file) {
  if (file.binary || file.additions + file.deletions > HUGE) return undefined;
  if (file.additions + file.deletions === 0) return undefined;
  const lines = [`@@ -1,${file.deletions} +1,${file.additions} @@`];
  for (let i = 1; i <= file.deletions; i++) lines.push(`-old line ${i} of ${file.filename}`);
  for (let i = 1; i <= file.additions; i++) lines.push(`+line ${i} of ${file.filename}`);
  return lines.join('\n');
}

// The pull request's changed files, made from it on each request: `pr.files` when the world sets
// them, else `changedFiles` files sharing its additions and deletions.
function filesOf(pr) {
  if (pr.files) return pr.files;
  const count = Math.max(1, pr.changedFiles || 1);
  const files = [];
  for (let i = 0; i < count; i++) {
    const h = hash(`${pr.id}:${i}`);
    const folder = FOLDERS[h % FOLDERS.length];
    const ext = EXTENSIONS[(h >>> 8) % EXTENSIONS.length];
    const share = (total) => Math.floor(total / count) + (i < total % count ? 1 : 0);
    const additions = share(pr.additions);
    const deletions = share(pr.deletions);
    files.push({ filename: `${folder}/file${i + 1}.${ext}`, status: deletions === 0 ? 'added' : 'modified', additions, deletions });
  }
  return files;
}

function fileShape(ctx, repo, file, sha) {
  const { api, web } = shapes.bases(ctx);
  const path = file.filename.split('/').map(encodeURIComponent).join('/');
  const out = {
    sha: sha, filename: file.filename, status: file.status, additions: file.additions, deletions: file.deletions,
    changes: file.additions + file.deletions,
    blob_url: `${web}/${repo.nameWithOwner}/blob/${sha}/${path}`,
    raw_url: `${web}/${repo.nameWithOwner}/raw/${sha}/${path}`,
    contents_url: `${api}/repos/${repo.nameWithOwner}/contents/${path}?ref=${sha}`,
  };
  const patch = patchFor(file);
  if (patch !== undefined) out.patch = patch;
  if (file.previousFilename) out.previous_filename = file.previousFilename;
  return out;
}

function headSha(pr) {
  const last = pr.commits[pr.commits.length - 1];
  return last ? last.oid : '0'.repeat(40);
}

function user(ctx, login) {
  return shapes.simpleUser(ctx, ctx.world.actor(login));
}

// How the author stands to the repository, as GitHub works it out: a member of the owning
// organisation, a bot or someone from outside.
function association(ctx, repo, login) {
  if (!login) return 'NONE';
  if (repo.owner && repo.owner.login === login) return 'OWNER';
  if (repo.owner && Array.isArray(repo.owner.members) && repo.owner.members.some((m) => m.login === login)) return 'MEMBER';
  return ctx.world.bots && ctx.world.bots.has(login) ? 'NONE' : 'CONTRIBUTOR';
}

// A file count and line totals read from the files themselves, so that GraphQL and REST agree
// (the REST file list stops at 3,000; the counts do not). Without files of its own a pull request's
// files share its counts exactly, so its own fields serve.
function totals(pr) {
  if (!pr.files) return { changedFiles: Math.max(1, pr.changedFiles || 1), additions: pr.additions, deletions: pr.deletions };
  return {
    changedFiles: pr.files.length,
    additions: pr.files.reduce((n, f) => n + f.additions, 0),
    deletions: pr.files.reduce((n, f) => n + f.deletions, 0),
  };
}

function getPull(ctx) {
  const pr = pullFor(ctx);
  if (!pr) return failure(404, 'Not Found', PULL_DOCS);
  const web = ctx.web.replace(/\/$/, '');
  const api = ctx.api.replace(/\/$/, '');
  const self = `${api}/repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`;
  const issue = `${api}/repos/${pr.repo.nameWithOwner}/issues/${pr.number}`;
  const html = `${web}/${pr.repo.nameWithOwner}/pull/${pr.number}`;
  const sha = headSha(pr);
  const open = pr.state === 'OPEN';
  const count = totals(pr);
  const side = (ref, sha) => ({
    label: `${pr.repo.owner.login}:${ref}`, ref, sha, user: shapes.simpleUser(ctx, pr.repo.owner), repo: shapes.repository(ctx, pr.repo),
  });
  const assignees = (pr.assignees || []).map((a) => user(ctx, typeof a === 'string' ? a : a.login)).filter(Boolean);
  const merged = pr.state === 'MERGED';
  const mergeable = open ? (pr.mergeable || 'MERGEABLE') !== 'CONFLICTING' : null;
  return {
    status: 200,
    body: {
      url: self, id: pr.databaseId, node_id: pr.id, html_url: html, diff_url: `${html}.diff`, patch_url: `${html}.patch`,
      issue_url: issue, commits_url: `${self}/commits`, review_comments_url: `${self}/comments`,
      review_comment_url: `${api}/repos/${pr.repo.nameWithOwner}/pulls/comments{/number}`, comments_url: `${issue}/comments`,
      statuses_url: `${api}/repos/${pr.repo.nameWithOwner}/statuses/${sha}`, number: pr.number,
      state: open ? 'open' : 'closed', locked: false, title: pr.title, user: user(ctx, pr.author),
      body: pr.body ? pr.body : null, labels: (pr.labels || []).map((l) => shapes.label(ctx, l, pr.repo)), milestone: null,
      active_lock_reason: null, created_at: iso(pr.createdAt), updated_at: iso(pr.updatedAt),
      closed_at: pr.closedAt ? iso(pr.closedAt) : null, merged_at: pr.mergedAt ? iso(pr.mergedAt) : null,
      merge_commit_sha: merged ? sha : null, assignee: assignees[0] || null, assignees,
      requested_reviewers: (pr.reviewRequests || []).filter((r) => r.kind === 'User').map((r) => user(ctx, r.login)).filter(Boolean),
      requested_teams: [], head: side(pr.headRefName, sha), base: side(pr.baseRefName, pr.baseSha || sha),
      _links: {
        self: shapes.link(self), html: shapes.link(html), issue: shapes.link(issue), comments: shapes.link(`${issue}/comments`),
        review_comments: shapes.link(`${self}/comments`), review_comment: shapes.link(`${api}/repos/${pr.repo.nameWithOwner}/pulls/comments{/number}`),
        commits: shapes.link(`${self}/commits`), statuses: shapes.link(`${api}/repos/${pr.repo.nameWithOwner}/statuses/${sha}`),
      },
      author_association: association(ctx, pr.repo, pr.author), auto_merge: null,
      draft: !!pr.isDraft, merged, mergeable, rebaseable: mergeable,
      mergeable_state: !open ? 'unknown' : mergeable === false ? 'dirty' : pr.isDraft ? 'draft' : pr.reviewDecision === 'APPROVED' ? 'clean' : 'blocked',
      merged_by: merged && pr.mergedBy ? user(ctx, pr.mergedBy) : null,
      comments: pr.comments.length, review_comments: (pr.reviewThreads || []).reduce((n, t) => n + t.comments.length, 0), maintainer_can_modify: false, commits: pr.commits.length,
      additions: count.additions, deletions: count.deletions, changed_files: count.changedFiles,
    },
  };
}

function listFiles(ctx) {
  const pr = pullFor(ctx);
  if (!pr) return failure(404, 'Not Found', FILES_DOCS);
  const perPage = ctx.query.per_page === undefined ? 30 : Number(ctx.query.per_page);
  const page = ctx.query.page === undefined ? 1 : Number(ctx.query.page);
  if (!Number.isInteger(perPage) || !Number.isInteger(page) || perPage < 1 || page < 1) return failure(422, 'Validation Failed', FILES_DOCS);
  const size = Math.min(perPage, 100);
  const files = filesOf(pr).slice(0, MAX_FILES);
  const sha = headSha(pr);
  return { status: 200, body: files.slice((page - 1) * size, page * size).map((f) => fileShape(ctx, pr.repo, f, sha)), headers: shapes.pageLinks(ctx, files.length, size, page) };
}

const STATES = { APPROVE: 'APPROVED', REQUEST_CHANGES: 'CHANGES_REQUESTED', COMMENT: 'COMMENTED' };

function reviewShape(ctx, pr, review) {
  const web = ctx.web.replace(/\/$/, '');
  return {
    id: review.databaseId, node_id: review.id, user: user(ctx, review.author), body: review.body || '',
    state: review.state, commit_id: review.commitId || headSha(pr),
    html_url: `${web}/${pr.repo.nameWithOwner}/pull/${pr.number}#pullrequestreview-${review.databaseId}`,
    pull_request_url: `${ctx.api.replace(/\/$/, '')}/repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`,
    _links: {
      html: shapes.link(`${web}/${pr.repo.nameWithOwner}/pull/${pr.number}#pullrequestreview-${review.databaseId}`),
      pull_request: shapes.link(`${ctx.api.replace(/\/$/, '')}/repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`),
    },
    submitted_at: iso(review.submittedAt), author_association: association(ctx, pr.repo, review.author),
  };
}

function listReviews(ctx) {
  const pr = pullFor(ctx);
  if (!pr) return failure(404, 'Not Found', REVIEWS_DOCS);
  const perPage = Math.min(ctx.query.per_page === undefined ? 30 : Number(ctx.query.per_page), 100);
  const page = ctx.query.page === undefined ? 1 : Number(ctx.query.page);
  if (!Number.isInteger(perPage) || !Number.isInteger(page) || perPage < 1 || page < 1) return failure(422, 'Validation Failed', REVIEWS_DOCS);
  const reviews = pr.reviews.slice().sort((a, b) => a.submittedAt - b.submittedAt);
  return { status: 200, body: reviews.slice((page - 1) * perPage, page * perPage).map((r) => reviewShape(ctx, pr, r)), headers: shapes.pageLinks(ctx, reviews.length, perPage, page) };
}

// The new-side lines and old-side lines a file's patch shows.
function shownLines(file) {
  const patch = patchFor(file);
  const right = new Set();
  const left = new Set();
  if (patch === undefined) return { right, left };
  let oldLine = 0;
  let newLine = 0;
  for (const line of patch.split('\n')) {
    const hunk = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@/.exec(line);
    if (hunk) {
      oldLine = Number(hunk[1]);
      newLine = Number(hunk[2]);
    } else if (line.startsWith('-')) {
      left.add(oldLine++);
    } else if (line.startsWith('+')) {
      right.add(newLine++);
    } else {
      left.add(oldLine++);
      right.add(newLine++);
    }
  }
  return { right, left };
}

function createReview(ctx) {
  const pr = pullFor(ctx);
  if (!pr) return failure(404, 'Not Found', REVIEWS_DOCS);
  let body;
  try {
    body = JSON.parse(ctx.body && ctx.body.length ? ctx.body.toString('utf8') : '{}');
  } catch {
    return failure(400, 'Problems parsing JSON', REVIEWS_DOCS);
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) return failure(400, 'Problems parsing JSON', REVIEWS_DOCS);
  const event = body.event === undefined ? 'PENDING' : body.event;
  if (event !== 'PENDING' && !STATES[event]) {
    return failure(422, 'Unprocessable Entity', REVIEWS_DOCS, [`${event} is not a valid event`]);
  }
  const login = ctx.viewerLogin;
  if (pr.author === login && (event === 'APPROVE' || event === 'REQUEST_CHANGES')) {
    const what = event === 'APPROVE' ? 'Can not approve your own pull request' : 'Can not request changes on your own pull request';
    return failure(422, 'Unprocessable Entity', REVIEWS_DOCS, [what]);
  }
  const text = typeof body.body === 'string' ? body.body : '';
  const comments = Array.isArray(body.comments) ? body.comments : [];
  if ((event === 'COMMENT' || event === 'REQUEST_CHANGES') && text.trim() === '' && comments.length === 0) {
    return failure(422, 'Unprocessable Entity', REVIEWS_DOCS, [`Review Body is required when the event is ${event}`]);
  }
  const files = filesOf(pr).slice(0, MAX_FILES);
  for (const c of comments) {
    const file = c && typeof c.path === 'string' ? files.find((f) => f.filename === c.path) : null;
    const side = c && c.side === 'LEFT' ? 'left' : 'right';
    if (!file || !Number.isInteger(c.line) || !shownLines(file)[side].has(c.line)) {
      return failure(422, 'Unprocessable Entity', REVIEWS_DOCS, ['Line could not be resolved']);
    }
  }
  if (event === 'PENDING') return failure(422, 'Unprocessable Entity', REVIEWS_DOCS, ['Pending reviews are not served by this simulator']);
  const at = Math.max(ctx.world.now, Math.floor(Date.now() / 1000) * 1000);
  const review = {
    __typename: 'PullRequestReview', id: ctx.world.ids.node('PRR'), databaseId: ctx.world.ids.database('review'),
    author: login, state: STATES[event], body: text, submittedAt: at, createdAt: at, pullRequest: pr,
    commitId: typeof body.commit_id === 'string' ? body.commit_id : headSha(pr), comments: [],
  };
  // Each line comment starts a thread of its own on the pull request, as a review posted with
  // comments does on GitHub; the review lists them too.
  review.comments = comments.map((c) => {
    const side = c.side === 'LEFT' ? 'LEFT' : 'RIGHT';
    const comment = {
      __typename: 'PullRequestReviewComment', id: ctx.world.ids.node('PRRC'), databaseId: ctx.world.ids.database('reviewComment'),
      author: login, body: typeof c.body === 'string' ? c.body : '', createdAt: at, updatedAt: at, publishedAt: at,
      pullRequest: pr, pullRequestReview: review, path: c.path, line: c.line, originalLine: c.line, diffSide: side,
      startLine: Number.isInteger(c.start_line) ? c.start_line : null, outdated: false, state: 'SUBMITTED',
    };
    ctx.world.addNode(comment);
    const thread = {
      __typename: 'PullRequestReviewThread', id: ctx.world.ids.node('PRRT'), isResolved: false, isOutdated: false, isCollapsed: false,
      path: c.path, line: c.line, originalLine: c.line, diffSide: side, startLine: comment.startLine, pullRequest: pr, comments: [comment],
      subjectType: 'LINE',
    };
    ctx.world.addNode(thread);
    (pr.reviewThreads || (pr.reviewThreads = [])).push(thread);
    return comment;
  });
  pr.reviews.push(review);
  ctx.world.addNode(review);
  pr.reviewRequests = pr.reviewRequests.filter((r) => !(r.kind === 'User' && r.login === login));
  pr.reviewDecision = reviewDecision(pr, pr.repo);
  if (at > pr.updatedAt) pr.updatedAt = at;
  // Searches by review request and review state read the world afresh.
  if (ctx.world.searchCache) ctx.world.searchCache.clear();
  return { status: 200, body: reviewShape(ctx, pr, review) };
}

module.exports = {
  routes: [
    { method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/pulls\/(\d+)$/, handler: getPull },
    { method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/pulls\/(\d+)\/files$/, handler: listFiles },
    { method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/pulls\/(\d+)\/reviews$/, handler: listReviews },
    { method: 'POST', path: /^\/repos\/([^/]+)\/([^/]+)\/pulls\/(\d+)\/reviews$/, handler: createReview },
  ],
  filesOf, patchFor, totals, MAX_FILES,
};
