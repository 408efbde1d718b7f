'use strict';
// acme's prompt library and more of its documents, for the demo and large worlds when asked for
// (--harness-library): prompts with the uses, defaults, repositories and skills they apply to,
// skills as SKILL.md folders and flat files, and plans whose subjects are acme's own issues; the
// large world also gets a second harness of 1,000 documents. Nothing here draws random numbers,
// and it runs after the rest of the world is made, so every world stays as it was.

const { harnessRepository } = require('./harness');
const { settled } = require('./present');

// The first open issues of the organisation's repositories, in a stable order.
function openIssues(world, org, count) {
  return world.issues
    .filter((i) => i.repo.owner === org && i.state === 'OPEN' && i.number > 0 && settled(world, i))
    .sort((a, b) => (a.repo.nameWithOwner < b.repo.nameWithOwner ? -1 : a.repo.nameWithOwner > b.repo.nameWithOwner ? 1 : a.number - b.number))
    .slice(0, count);
}

function reference(issue) {
  return `${issue.repo.nameWithOwner}#${issue.number}`;
}

function libraryFiles(world, org) {
  const repos = org.repos.map((r) => r.name);
  const api = repos[0] || 'app';
  const web = repos[1] || api;
  const issues = openIssues(world, org, 6);
  const files = {
    'prompts/security-review.md': `---\ntype: prompt\nsummary: "Look for auth, input handling and secrets in the change"\nuse:\n  - "review"\ndefault: true\nrepos:\n  - "${api}"\nskills:\n  - "threat-model"\n---\n\n# Security review\n\nReview {{issue}} in {{repo}} for authentication, authorisation, input handling and secrets. Use the threat-model skill on anything that crosses a trust boundary.\n`,
    'prompts/careful-work.md': `---\ntype: prompt\nsummary: "Small commits, tests first, and a note of what changed"\nuse:\n  - "work"\n  - "session"\ndefault: true\nskills:\n  - "review"\n---\n\n# Careful work\n\nWork on {{issue}} ({{title}}) on {{branch}}. Write the failing test first, keep each commit small, and end with a short note of what changed and why.\n`,
    'prompts/web-conventions.md': `---\ntype: prompt\nsummary: "The web app's own conventions"\nuse:\n  - "work"\n  - "review"\ndefault: true\nrepos:\n  - "${web}"\n---\n\n# Web conventions\n\nIn ${web}, components live beside their tests, and every string the user sees goes through the translation helper.\n`,
    'prompts/planning-kickoff.md': '---\ntype: prompt\nsummary: "Start a plan from the problem, not the solution"\nuse:\n  - "planning"\n---\n\n# Planning kickoff\n\nBefore proposing anything about {{title}}, ask who has the problem and how we will know it is solved.\n',
    'skills/threat-model/SKILL.md': '---\ntype: skill\nname: threat-model\ndescription: "Walk a change through STRIDE when it crosses a trust boundary"\nrepos: all\n---\n\n# Threat model\n\n## Context\n\nUse it on changes to authentication, sessions or anything reading outside input.\n\n## Steps\n\n1. List the trust boundaries the change touches.\n2. For each, go through spoofing, tampering, repudiation, disclosure, denial and elevation.\n\n## Rules\n\n- Write down what you ruled out, too.\n',
    'skills/rotate-keys.md': `---\ntype: skill\nname: rotate-keys\ndescription: "Rotate a tenant's API keys and check nothing breaks"\nrepos:\n  - "${api}"\n---\n\n# Rotate keys\n\n## Steps\n\n1. Issue the new key beside the old one.\n2. Move the tenant's clients over.\n3. Revoke the old key.\n`,
  };
  issues.forEach((issue, i) => {
    const day = new Date(world.now - (40 - i * 5) * 86400000).toISOString().slice(0, 10);
    const slug = issue.title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '').slice(0, 40) || `plan-${i}`;
    const status = ['draft', 'in-progress', 'in-progress', 'done'][i % 4];
    files[`plans/${day}-${slug}.md`] =
      `---\ntype: plan\nstatus: "${status}"\nsummary: "How we take on ${issue.title.replace(/"/g, "'")}"\nissue: ${reference(issue)}\ndomains:\n  - "${issue.repo.name}"\n---\n\n# ${issue.title}\n\n## Context\n\nThis plan is about ${reference(issue)}.\n\n## Steps\n\n- [x] Read the code around it\n- [ ] Write the change behind a flag\n- [ ] Measure and turn it on\n`;
  });
  return files;
}

// 1,000 documents over the kinds, each naming an issue of the organisation where it can.
function handbookFiles(world, org) {
  const issues = openIssues(world, org, 1000);
  const kinds = ['plans', 'requirements', 'findings', 'skills', 'prompts'];
  const statuses = { plans: ['draft', 'in-progress', 'done'], requirements: ['draft', 'agreed', 'done'], findings: ['open', 'investigating', 'fixed'] };
  const files = { 'README.md': '# acme handbook\n\nThe second harness: every team document of the large world.\n' };
  for (let i = 0; i < 1000; i++) {
    const kind = kinds[i % kinds.length];
    const issue = issues.length ? issues[i % issues.length] : null;
    const name = `${kind.slice(0, -1)}-${String(i).padStart(4, '0')}`;
    const front = [`type: ${kind.slice(0, -1)}`];
    if (statuses[kind]) front.push(`status: "${statuses[kind][i % 3]}"`);
    front.push(`summary: "Document ${i} of the handbook"`);
    if (issue && statuses[kind]) front.push(`issue: ${reference(issue)}`);
    if (kind === 'prompts') front.push('use:\n  - "work"\n  - "review"');
    const folder = kind === 'requirements' ? `requirements/area-${i % 20}` : kind;
    files[`${folder}/${name}.md`] = `---\n${front.join('\n')}\n---\n\n# Handbook ${kind.slice(0, -1)} ${i}\n\n- [x] Written\n- [ ] Reviewed\n`;
  }
  return files;
}

function addHarnessLibrary(world) {
  if (!world.harnessLibrary || (world.presetName !== 'demo' && world.presetName !== 'large')) return;
  const org = world.organization('acme');
  const harness = org && world.repos.get('acme/harness');
  if (!harness) return;
  const head = harness.git.branches.get('main');
  const at = world.now - 20 * 86400000;
  harness.git.branches.set('main', harness.git.commit(head, libraryFiles(world, org), "Dovrin: the team's prompts, skills and plans", at));
  if (world.presetName === 'large') harnessRepository(world, org, 'handbook', handbookFiles(world, org), at);
}

module.exports = { addHarnessLibrary, libraryFiles, handbookFiles };
